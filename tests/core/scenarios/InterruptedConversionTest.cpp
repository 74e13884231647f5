// A conversion killed before each of its file-system calls, or failing at each of its writes
// with a full disk or an I/O error, in turn: every management file is left whole (a version
// the conversion writes), the medium still loads, no deliverable file is lost, and a failure
// shows the message of the step that failed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <utility>

#include "FaultyFileSystem.h"
#include "MediumFixture.h"
#include "core/base/ErrorText.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/xml/XmlDom.h"

namespace orvo {
namespace {

using test::CadastralMedium;
using test::FaultyFileSystem;
using test::FsOp;

const char* const kXmlFiles[] = {"INDEX_D.XML", "SURVEY/SURVEY.XML", "SURVEY/TISEKI/SURV_TSK.XML"};

// Photos listed in this order get swapped (1002 <-> 1001, needing the work folder),
// TF1H1005.PDF is deleted, TF1H1004.PDF renumbered to 1003 and the new photo added as 1004.
CadastralMedium MakeMedium() {
    return CadastralMedium({{"TF1H1002.PDF", "photo b"},
                            {"TF1H1001.PDF", "photo a"},
                            {"TF1H1005.PDF", "photo e"},
                            {"TF1H1004.PDF", "photo d"}});
}

// Every content that must survive somewhere (the deleted photo's need not).
const std::set<std::string> kKept = {"photo a", "photo b", "photo d", "new photo"};

// Loads the medium, makes the edits and runs the convert command; `hook` sees every call of
// the command (not of the load), `faults` may arm the file system after the load, `texts`
// receives every text shown.
test::RunResult Convert(const CadastralMedium& m,
                        std::function<void(long, FsOp, const std::string&)> hook = {},
                        std::function<void(FaultyFileSystem&)> faults = {},
                        std::vector<std::string>* texts = nullptr) {
    FaultyFileSystem fs;
    test::GoAheadPrompt prompt;
    CMediaSession session(fs, prompt, m.work);
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, m.root);
    session.SetMark({2}, false);
    session.AddDeliverable(m.outside + "new.jpg", 1, "", "新規");
    session.RebuildRegisteredNames();
    const long before = fs.calls();
    if (hook)
        fs.beforeEach = [&](long n, FsOp op, const std::string& path) {
            hook(n - before, op, path);
        };
    if (faults) faults(fs);
    const test::RunResult result = test::RunConvertCommand(session);
    fs.beforeEach = {};
    if (texts) *texts = prompt.texts;
    return result;
}

// The contents of every regular file below `folder`.
std::multiset<std::string> Contents(const std::string& folder) {
    std::multiset<std::string> out;
    for (const auto& [path, e] : test::SnapshotTree(folder))
        if (e.type == 'f') out.insert(e.content);
    return out;
}

// Temporary files live on a memory file system when there is one: a few hundred runs of a
// conversion that syncs every file would otherwise take minutes.
class CrashSafety : public testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("TMPDIR");
        if (old) savedTmp_ = old;
        hadTmp_ = old != nullptr;
        if (std::filesystem::is_directory("/dev/shm") && ::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
    }
    void TearDown() override {
        if (hadTmp_)
            ::setenv("TMPDIR", savedTmp_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::string savedTmp_;
    bool hadTmp_ = false;
};

TEST_F(CrashSafety, KilledBeforeAnyCallLeavesWholeFilesAndEveryPhoto) {
    // A clean run: the number of calls, and every version each management file passes through.
    std::map<std::string, std::set<std::string>> versions;
    long total = 0;
    {
        CadastralMedium m = MakeMedium();
        auto record = [&] {
            for (const char* file : kXmlFiles)
                if (test::Exists(m.root + file)) versions[file].insert(m.Get(file));
        };
        record();
        Convert(m, [&](long n, FsOp, const std::string&) {
            total = n;
            record();
        });
        record();
        ASSERT_EQ(kKept, [&] {
            std::set<std::string> got;
            for (const std::string& c : Contents(m.root))
                if (kKept.count(c)) got.insert(c);
            return got;
        }()) << "the clean run places every photo";
        EXPECT_FALSE(test::Exists(m.root + test::kRecordFolder + "/TF1H1005.PDF"));
    }
    ASSERT_GT(total, 50);
    for (const char* file : kXmlFiles) EXPECT_GE(versions[file].size(), 2u) << file;

    const std::set<std::string> dtds = {"<!-- old dtd -->\n", std::string(BuiltInDtdImage())};
    int killed = 0;
    for (long k = 1; k <= total; ++k) {
        SCOPED_TRACE("killed before call " + std::to_string(k));
        CadastralMedium m = MakeMedium();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Convert(m, [k](long n, FsOp, const std::string&) {
                if (n == k) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(child, ::waitpid(child, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ++killed;

        bool whole = true;
        for (const char* file : kXmlFiles) {
            const bool ok = test::Exists(m.root + file) && versions[file].count(m.Get(file));
            EXPECT_TRUE(ok) << file << " is not a version the conversion writes";
            whole = whole && ok;
        }
        // The DTD is the old one, the built-in one, or (between rename and rewrite) absent.
        for (const char* dtd : {"TIND_D01.DTD", "TIND_D04.DTD"}) {
            if (test::Exists(m.root + dtd)) {
                EXPECT_TRUE(dtds.count(m.Get(dtd))) << dtd << " is partly written";
            }
        }

        std::multiset<std::string> found = Contents(m.root);
        found.merge(Contents(m.work));
        found.merge(Contents(m.outside));
        for (const std::string& photo : kKept) EXPECT_TRUE(found.count(photo)) << photo << " lost";
        EXPECT_EQ("new photo", test::ReadFile(m.outside + "new.jpg"));

        if (whole) {
            test::GoAheadPrompt prompt;
            CMediaSession session(RealFileSystem(), prompt, m.work);
            LoadMedia(session, m.root);
            const MediaKind kind = session.State().kind;
            EXPECT_TRUE(kind == MediaKind::Convertible || kind == MediaKind::AlreadyConverted);
            EXPECT_EQ(1, session.GetAreaCount());
        }
        if (HasFailure()) break;  // one broken kill point tells enough
    }
    EXPECT_EQ(total, killed);
    std::printf("[ %d kill points checked ]\n", killed);
}

const std::string kCannotWrite = "納品媒体フォルダへ書き込むことができません。";
const std::string kAborted =
    "変換を中止しました。納品媒体フォルダ内が不適切な状態になっている可能性があります。";

std::string CopyRetry(const std::string& from, const std::string& to, int err) {
    return "ファイルをコピーできません。\n\nコピー元ファイル:\n" + from + "\nコピー先ファイル:\n" +
           to + "\n\n" + SystemErrorText(err);
}
std::string RenameRetry(const std::string& names, int err) {
    const auto nl = names.find('\n');
    return "ファイルを名称変更できません。\n\n変更元ファイル:\n" + names.substr(0, nl) +
           "\n変更先ファイル:\n" + names.substr(nl + 1) + "\n\n" + SystemErrorText(err);
}
std::string RenameFailed(const char* from, const char* to) {
    return std::string("ファイル名の変更に失敗しました。[") + from + "]>[" + to + "]";
}

// One call that changes data, as a clean run makes it.
struct WriteCall {
    FsOp op;
    std::string file;      // the path opened (also for descriptor calls); "from\nto" of a rename
    std::string copyFrom;  // the file read just before, when `file` is a copy's new file
    std::string copyTo;    // where that copy is renamed to
};

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The steps of the conversion, in order, and what a failed write in each one shows.
enum class Step {
    Probe,
    Index,
    DtdRename,
    Dtd,
    XslRename,
    Survey,
    SurveyXslRename,
    Placement,
    Tsk
};

// The step of every write of a clean run, from the files the writes go to.
std::vector<Step> StepsOf(const std::vector<WriteCall>& calls, const std::string& root) {
    std::vector<Step> steps;
    Step step = Step::Probe;
    for (const WriteCall& c : calls) {
        const bool rename = c.op == FsOp::Rename || c.op == FsOp::RenameNoReplace;
        if (Has(c.file, "/CHK"))
            step = Step::Probe;
        else if (step == Step::Probe)
            step = Step::Index;
        else if (rename && Has(c.file, "TIND_D01.DTD\n"))
            step = Step::DtdRename;
        else if (Has(c.file, ".orvo-dtd-"))
            step = Step::Dtd;
        else if (rename && Has(c.file, "INDE_D04.XSL\n"))
            step = Step::XslRename;
        else if (step == Step::XslRename)
            step = Step::Survey;
        else if (rename && Has(c.file, "SURVEY01.XSL\n"))
            step = Step::SurveyXslRename;
        else if (c.file.starts_with(root + "SURVEY/TISEKI/.orvo-") && !Has(c.file, ".orvo-copy-"))
            step = Step::Tsk;
        else if (step == Step::SurveyXslRename)
            step = Step::Placement;
        steps.push_back(step);
    }
    return steps;
}

// What the user sees when `c`, in `step`, fails with `err`; empty when the conversion gets
// over it.
std::vector<std::string> ExpectedTexts(Step step, const WriteCall& c, int err) {
    const bool copy = Has(c.file, ".orvo-copy-");
    std::vector<std::string> texts;
    if (copy) texts.push_back(CopyRetry(c.copyFrom, c.copyTo, err));
    switch (step) {
        case Step::Probe:
            return {kCannotWrite};
        case Step::Index:
            texts.push_back("INDEX_D.XMLファイルの変更に失敗しました。");
            return texts;
        case Step::DtdRename:
            return {RenameRetry(c.file, err), RenameFailed("TIND_D01.DTD", "TIND_D04.DTD")};
        case Step::Dtd:
            // A refused rename over the old file is done again after deleting it.
            if (c.op == FsOp::Rename) return {};
            return {std::string("TIND_D04.DTDファイルの作成に失敗しました。[") +
                    (c.op == FsOp::OpenFile ? "-4" : "-5") + "]"};
        case Step::XslRename:
            return {RenameRetry(c.file, err), RenameFailed("INDE_D04.XSL", "TIND_D04.XSL")};
        case Step::Survey:
            texts.push_back("SURVEY.XMLファイルの変更に失敗しました。");
            return texts;
        case Step::SurveyXslRename:
            return {RenameRetry(c.file, err), RenameFailed("SURVEY01.XSL", "TSUR_D01.XSL")};
        case Step::Placement:
            if (!copy) texts.push_back(RenameRetry(c.file, err));
            texts.push_back(kAborted);
            return texts;
        case Step::Tsk:
            return {"SURV_TSK.XMLファイルの変更に失敗しました。"};
    }
    return texts;
}

TEST_F(CrashSafety, FullDiskOrIoErrorAtAnyWriteStopsWithTheFailingStepsMessage) {
    // A clean run: every write with its file, and every version of the management files.
    std::map<std::string, std::set<std::string>> versions;
    std::vector<WriteCall> calls;
    std::string root, cleanDir;
    {
        CadastralMedium m = MakeMedium();
        root = m.root;
        cleanDir = m.dir.path();
        auto record = [&] {
            for (const char* file : kXmlFiles)
                if (test::Exists(m.root + file)) versions[file].insert(m.Get(file));
        };
        record();
        std::string lastOpen, previousOpen, writing;
        Convert(
            m,
            [&](long, FsOp op, const std::string& path) {
                record();
                if (op == FsOp::OpenFile) previousOpen = std::exchange(lastOpen, path);
            },
            [&](FaultyFileSystem& fs) {
                fs.failWrite = [&](long, FsOp op, const std::string& path) {
                    WriteCall c{op, path, {}, {}};
                    if (op == FsOp::OpenFile) {
                        writing = path;
                        c.copyFrom = previousOpen;
                    } else if (op != FsOp::Rename && op != FsOp::RenameNoReplace) {
                        c.file = writing;
                    }
                    calls.push_back(c);
                    return 0;
                };
            });
        record();
    }
    // A copy is named by the file it reads and the name its new file is renamed to.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].op != FsOp::OpenFile || !Has(calls[i].file, ".orvo-copy-")) continue;
        for (std::size_t j = i + 1; j < calls.size(); ++j) {
            if (calls[j].op == FsOp::Rename && calls[j].file.starts_with(calls[i].file + "\n")) {
                const std::string from = calls[i].copyFrom;
                const std::string to = calls[j].file.substr(calls[i].file.size() + 1);
                for (std::size_t k = i; k <= j; ++k) calls[k].copyFrom = from, calls[k].copyTo = to;
                break;
            }
        }
    }
    const std::vector<Step> steps = StepsOf(calls, root);
    // Every step writes, in order.
    ASSERT_TRUE(std::is_sorted(steps.begin(), steps.end()));
    ASSERT_EQ(9u, std::set<Step>(steps.begin(), steps.end()).size());

    int runs = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        for (const int err : {ENOSPC, EIO}) {
            const WriteCall& call = calls[n - 1];
            SCOPED_TRACE("write " + std::to_string(n) + " (" + call.file + ") fails with " +
                         std::to_string(err));
            CadastralMedium m = MakeMedium();
            const test::Tree before = test::SnapshotTree(m.root);
            std::vector<std::string> texts;
            const test::RunResult result = Convert(
                m, {},
                [&](FaultyFileSystem& fs) {
                    fs.failWrite = [&](long i, FsOp, const std::string&) {
                        return i == static_cast<long>(n) ? err : 0;
                    };
                },
                &texts);
            ++runs;
            // The confirmation and the deletion question are the user's, not the outcome.
            std::erase_if(texts, [](const std::string& t) {
                return t == test::kConfirm || Has(t, "変換対象外に指定されている成果があります");
            });
            const Step step = steps[n - 1];
            std::vector<std::string> expected = ExpectedTexts(step, call, err);
            for (std::string& text : expected) {
                for (auto at = text.find(cleanDir); at != std::string::npos;
                     at = text.find(cleanDir, at))
                    text.replace(at, cleanDir.size(), m.dir.path());
            }
            EXPECT_EQ(expected, texts);
            EXPECT_EQ(expected.empty()      ? test::RunResult::Converted
                      : step == Step::Probe ? test::RunResult::ChecksRefused
                                            : test::RunResult::Failed,
                      result);
            if (step == Step::Probe) {
                EXPECT_EQ("", test::TreeDiff(before, test::SnapshotTree(m.root)));
            }

            for (const char* file : kXmlFiles) {
                ASSERT_TRUE(test::Exists(m.root + file)) << file;
                const std::string bytes = m.Get(file);
                EXPECT_TRUE(versions[file].count(bytes)) << file << " is not a written version";
                XmlResult parsed;
                EXPECT_TRUE(XmlDocument::Parse(bytes, file, parsed)) << file;
            }
            std::multiset<std::string> found = Contents(m.root);
            found.merge(Contents(m.work));
            found.merge(Contents(m.outside));
            for (const std::string& photo : kKept) EXPECT_TRUE(found.count(photo)) << photo;
            for (const auto& [path, e] : test::SnapshotTree(m.root))
                EXPECT_FALSE(Has(path, ".orvo-")) << path << " left behind";
            if (HasFailure()) return;  // one broken write point tells enough
        }
    }
    std::printf("[ %zu writes, %d failed runs checked ]\n", calls.size(), runs);
}

}  // namespace
}  // namespace orvo
