// An update worked out on a second thread: written only when the file is still as it was read,
// and then byte for byte what the update in one go writes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <tuple>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/xml/XmlDrivers.h"
#include "core/xml/XmlUpdateAhead.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::RecordingHandler;
using Outcome = CXmlUpdateAhead::Outcome;

// Runs CXmlUpdateAhead through its calls on real files in a temporary folder and checks both the
// reported outcome and what is on disk afterwards. Prepare is optional and is not given the
// handler; Start takes it, and Finish reports Written, Stale or Failed. One table drives a
// parameterised test, and the tests after it cover orders of calls the table does not express. A
// Written result is compared with what UpdateXmlFile produces from the same content, so the
// expected bytes are not spelled out here.
const std::string kFile = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r><a/></r>\n";

// Appends <added/> to the document element; fails the walk when `fail` is set.
void AppendAtRoot(RecordingHandler& h, bool fail = false) {
    // The handler runs this callback long after AppendAtRoot has returned, so `fail` is captured
    // by value.
    h.onEnd = [fail](XmlNode n) {
        if (!n.NameIs("r")) return true;
        // With `fail` set the expression stops before AppendChild and returns false, which the
        // WalkFails case expects back as WalkAborted.
        return !fail && n.AppendChild(n.CreateElement("added"));
    };
}

// Designated initialisers in the table name only what differs from the defaults. `status` is
// compared only when `outcome` is Failed.
struct AheadCase {
    const char* name;
    std::string content;                                          // the file when Start reads it
    std::function<void(const std::string& path)> meanwhile = {};  // between Start and Finish
    bool failWalk = false;
    bool failWrite = false;
    bool finishOnOtherPath = false;
    Outcome outcome;
    XmlStatus status = XmlStatus::Ok;
};

// googletest prints a failing parameter through this operator. It has to sit in the namespace of
// AheadCase to be found.
std::ostream& operator<<(std::ostream& os, const AheadCase& c) {
    return os << c.name;
}

const AheadCase kCases[] = {
    {.name = "Unchanged", .content = kFile, .outcome = Outcome::Written},
    {.name = "ChangedMeanwhile",
     .content = kFile,
     .meanwhile = [](const std::string& p) { test::WriteFile(p, "<r><b/></r>"); },
     .outcome = Outcome::Stale},
    {.name = "SameSizeChangeMeanwhile",
     .content = kFile,
     .meanwhile =
         [](const std::string& p) {
             std::string other = kFile;
             // Turns <a/> into <z/>: find gives the position of '<', and one further is the name.
             // The length stays the same, so comparing sizes alone would miss this change.
             other[other.find("<a/>") + 1] = 'z';
             test::WriteFile(p, other);
         },
     .outcome = Outcome::Stale},
    {.name = "RemovedMeanwhile",
     .content = kFile,
     .meanwhile = [](const std::string& p) { std::remove(p.c_str()); },
     .outcome = Outcome::Stale},
    {.name = "OtherPathAtFinish",
     .content = kFile,
     .finishOnOtherPath = true,
     .outcome = Outcome::Stale},
    {.name = "WalkFails",
     .content = kFile,
     .failWalk = true,
     .outcome = Outcome::Failed,
     .status = XmlStatus::WalkAborted},
    {.name = "NotWellFormed",
     .content = "<r><a></r>",
     .outcome = Outcome::Failed,
     .status = XmlStatus::ParseFailed},
    {.name = "WriteFails",
     .content = kFile,
     .failWrite = true,
     .outcome = Outcome::Failed,
     .status = XmlStatus::WriteFailed},
};

// Whether the parse was prepared before Start, and for which file.
enum class Prepared { No, ThisFile, OtherFile };

class XmlUpdateAheadCases : public testing::TestWithParam<std::tuple<AheadCase, Prepared>> {};

// Every case is run with all three Prepared values and expects the same outcome each time, so
// preparing may never change what is written or reported.
TEST_P(XmlUpdateAheadCases, WritesOnlyWhatTheUpdateInOneGoWouldWrite) {
    const AheadCase& c = std::get<0>(GetParam());
    const Prepared prepared = std::get<1>(GetParam());
    test::TempFolder dir;
    const std::string path = dir / "file.xml";
    const std::string other = dir / "other.xml";
    test::WriteFile(path, c.content);
    test::WriteFile(other, c.content);

    FaultyFileSystem fs;
    // Every operation that consults this hook fails with ENOSPC, and the same number must come
    // back in result.error.
    if (c.failWrite) fs.failWrite = [](long, FsOp, const std::string&) { return ENOSPC; };
    RecordingHandler handler(path);
    AppendAtRoot(handler, c.failWalk);
    CXmlUpdateAhead ahead;
    if (prepared != Prepared::No) {
        // Prepare has to succeed even for NotWellFormed content; the parse error is expected only
        // from Finish.
        ASSERT_TRUE(ahead.Prepare(fs, prepared == Prepared::ThisFile ? path : other));
    }
    ASSERT_TRUE(ahead.Start(fs, path, handler));
    if (c.meanwhile) c.meanwhile(path);
    // Taken after `meanwhile`, so this is the state a Stale or Failed Finish must leave alone. For
    // RemovedMeanwhile that means the file stays missing instead of being created again.
    const bool existed = test::Exists(path);
    const std::string before = existed ? test::ReadFile(path) : std::string();

    XmlResult result;
    EXPECT_EQ(c.outcome, ahead.Finish(fs, c.finishOnOtherPath ? other : path, &result));

    if (c.outcome == Outcome::Written) {
        // The reference: the same update in one go on a copy of the original.
        test::WriteFile(other, c.content);
        RecordingHandler reference(other);
        AppendAtRoot(reference);
        ASSERT_TRUE(UpdateXmlFile(other, reference));
        EXPECT_EQ(test::ReadFile(other), test::ReadFile(path));
        // Without this, the comparison above would also pass if both updates had done nothing.
        EXPECT_NE(c.content, test::ReadFile(path));
    } else {
        EXPECT_EQ(existed, test::Exists(path));
        if (existed) {
            EXPECT_EQ(before, test::ReadFile(path));
        }
        // This matters most for OtherPathAtFinish: `other` holds the same bytes as `path`, yet
        // Finish must not write the result there.
        EXPECT_EQ(c.content, test::ReadFile(other));
    }
    if (c.outcome == Outcome::Failed) {
        EXPECT_EQ(c.status, result.status) << result.diagnostics;
        if (c.failWrite) {
            EXPECT_EQ(ENOSPC, result.error);
        }
    }
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()),
                                       std::filesystem::directory_iterator());
    // Normally `path` and `other` remain, which makes 2; after RemovedMeanwhile only `other` does.
    EXPECT_EQ(existed ? 2 : 1, entries) << "a temporary file was left behind";
}

// The enum value indexes kPrepared, so the suffixes must stay in the order of Prepared. WalkFails
// with OtherFile becomes "WalkFails_PreparedForOtherFile".
std::string CaseName(const testing::TestParamInfo<std::tuple<AheadCase, Prepared>>& info) {
    static const char* const kPrepared[] = {"", "_Prepared", "_PreparedForOtherFile"};
    return std::string(std::get<0>(info.param).name) +
           kPrepared[static_cast<int>(std::get<1>(info.param))];
}

// 8 cases times 3 prepared states give 24 tests.
INSTANTIATE_TEST_SUITE_P(Table, XmlUpdateAheadCases,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Prepared::No, Prepared::ThisFile,
                                                          Prepared::OtherFile)),
                         CaseName);

// One file holding kFile, and a handler for it.
class XmlUpdateAheadFile : public testing::Test {
protected:
    void SetUp() override { test::WriteFile(path, kFile); }

    // Members are initialised in this order: `path` needs `dir`, and `handler` needs `path`.
    test::TempFolder dir;
    const std::string path = dir / "file.xml";
    FaultyFileSystem fs;
    RecordingHandler handler{path};
};

TEST_F(XmlUpdateAheadFile, AFileChangedBetweenPrepareAndStartIsNotWrittenFromTheOldParse) {
    AppendAtRoot(handler);
    CXmlUpdateAhead ahead;
    ASSERT_TRUE(ahead.Prepare(fs, path));
    const std::string changed = "<r><b/></r>";
    test::WriteFile(path, changed);
    ASSERT_TRUE(ahead.Start(fs, path, handler));
    // Nothing touches the file between Start and Finish here. The change came after Prepare, and
    // that alone must make the result Stale.
    EXPECT_EQ(Outcome::Stale, ahead.Finish(fs, path));
    EXPECT_EQ(changed, test::ReadFile(path));
}

TEST_F(XmlUpdateAheadFile, APreparedParseLeftUnusedEndsWithoutTheHandler) {
    {
        CXmlUpdateAhead ahead;
        ASSERT_TRUE(ahead.Prepare(fs, path));
        // A second Prepare is refused while the first is still pending, even for the same path.
        EXPECT_FALSE(ahead.Prepare(fs, path));
        // Finish without a Start has no result to write, so it answers Stale.
        EXPECT_EQ(Outcome::Stale, ahead.Finish(fs, path));
        ahead.Drop();
        EXPECT_TRUE(handler.calls.empty());
        // Dropped: it starts afresh, reading the file again.
        ASSERT_TRUE(ahead.Start(fs, path, handler));
        ahead.Drop();
        // The calls are read straight after Drop, so Drop must not return while the second thread
        // could still be adding to them.
        EXPECT_FALSE(handler.calls.empty());
        EXPECT_EQ(Outcome::Stale, ahead.Finish(fs, path));
    }
    {
        CXmlUpdateAhead ahead;
        ASSERT_TRUE(ahead.Prepare(fs, path));
    }  // the destructor lets the waiting thread go
    EXPECT_EQ(kFile, test::ReadFile(path));
}

TEST(XmlUpdateAhead, NothingStartsForAFileThatCannotBeReadAndFinishAsksForTheUpdateInOneGo) {
    test::TempFolder dir;
    FaultyFileSystem fs;
    RecordingHandler handler;
    CXmlUpdateAhead ahead;
    EXPECT_FALSE(ahead.Start(fs, dir / "missing.xml", handler));
    EXPECT_TRUE(handler.calls.empty());
    // Finish stays callable after a failed Start and must not create the file.
    EXPECT_EQ(Outcome::Stale, ahead.Finish(fs, dir / "missing.xml"));
    EXPECT_FALSE(test::Exists(dir / "missing.xml"));
}

}  // namespace
}  // namespace orvo
