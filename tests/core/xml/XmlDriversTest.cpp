// The element walk and the read, streamed read and update drivers on real files.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::RecordingHandler;
using Calls = std::vector<std::string>;

// Walks `xml` (parsed from memory) with `handler`; returns the walk's result.
bool Walk(const std::string& xml, RecordingHandler& handler) {
    // The document lives only until this function returns, so a handler may keep names and texts
    // but no nodes.
    XmlResult result;
    XmlDocument doc = XmlDocument::Parse(xml, "walk.xml", result);
    EXPECT_TRUE(doc) << result.diagnostics;
    return WalkElement(doc.DocumentElement(), handler);
}

TEST(WalkElement, BeginPreOrderEndPostOrderAndOnlyChosenElementsEntered) {
    const std::string xml =
        "<r>\n  <a>\n    <a1/>\n    <a2>text</a2>\n  </a>\n  <b>\n    <b1/>\n  </b>\n  "
        "<c>t<c1/></c>\n"
        "</r>\n";
    RecordingHandler h;
    // B matches the element b. A refused descend holds back the children, not the element's own
    // begin and end.
    h.descend = [](XmlNode n) { return !n.NameIs("B"); };  // names compared ignoring case
    ASSERT_TRUE(Walk(xml, h));
    // b is not entered; c starts with text, so its child element is not visited.
    EXPECT_EQ((Calls{"<r", "<a", "<a1", ">a1", "<a2", ">a2", ">a", "<b", ">b", "<c", ">c", ">r"}),
              h.calls);

    RecordingHandler rootOnly;
    rootOnly.descend = [](XmlNode) { return false; };
    ASSERT_TRUE(Walk(xml, rootOnly));
    EXPECT_EQ((Calls{"<r", ">r"}), rootOnly.calls);
}

// A comment or instruction after element children ends the list of children just as the end tag
// would: e3 is skipped, yet r still gets its end and the walk reports success. A handler therefore
// sees no sibling that follows one.
TEST(WalkElement, CommentOrInstructionAmongChildrenEndsTheVisit) {
    for (const char* between : {"<!-- note -->", "<?pi data?>"}) {
        const std::string xml = std::string("<r><e1/><e2/>") + between + "<e3/></r>";
        RecordingHandler h;
        ASSERT_TRUE(Walk(xml, h)) << between;
        EXPECT_EQ((Calls{"<r", "<e1", ">e1", "<e2", ">e2", ">r"}), h.calls) << between;
    }
}

TEST(WalkElement, RemovingTheCurrentElementContinuesWithItsNextSibling) {
    XmlResult result;
    XmlDocument doc = XmlDocument::Parse("<r><a/><x><y/></x><b/><x/></r>", "m.xml", result);
    ASSERT_TRUE(doc);
    RecordingHandler h;
    // The element is removed in its own end call, after its child y was visited. By then x has
    // lost its place among its siblings, and the walk must still go on with b. For elements other
    // than x the first half of the condition is true and nothing is removed.
    h.onEnd = [](XmlNode n) { return !n.NameIs("x") || n.Parent().RemoveChild(n); };
    ASSERT_TRUE(WalkElement(doc.DocumentElement(), h));
    EXPECT_EQ((Calls{"<r", "<a", ">a", "<x", "<y", ">y", ">x", "<b", ">b", "<x", ">x", ">r"}),
              h.calls);
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<r><a/><b/></r>\n", out);
}

TEST(WalkElement, FalseAtTheThirdElementStopsEverything) {
    const std::string xml = "<r><a><b/></a><c/></r>";
    for (bool atBegin : {true, false}) {
        RecordingHandler h;
        // The count starts anew for each round and is captured by reference, since the handler
        // stores a copy of the lambda. The call that returns false is still recorded: three begins
        // in the first round, three ends in the second.
        int count = 0;
        auto thirdFails = [&count](XmlNode) { return ++count != 3; };
        (atBegin ? h.onBegin : h.onEnd) = thirdFails;
        EXPECT_FALSE(Walk(xml, h));
        // At begin: the third begin (b) fails. At end: b, a, then c's end fails; r gets none.
        const Calls expected =
            atBegin ? Calls{"<r", "<a", "<b"} : Calls{"<r", "<a", "<b", ">b", ">a", "<c", ">c"};
        EXPECT_EQ(expected, h.calls);
    }
}

TEST(WalkElement, NullNodeFails) {
    RecordingHandler h;
    EXPECT_FALSE(WalkElement(XmlNode(), h));
    EXPECT_TRUE(h.calls.empty());
}

// A management file as Windows tools write it: declaration, style sheet instruction, document
// type declaration, indentation.
const std::string kIndexFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<?xml-stylesheet type=\"text/xsl\" href=\"INDE_D04.XSL\"?>\n"
    "<!DOCTYPE gyomudata SYSTEM \"TIND_D04.DTD\">\n"
    "<gyomudata DTD_version=\"04\">\n"
    "\t<基礎情報>\n"
    "\t\t<適用要領基準>地籍201604-01</適用要領基準>\n"
    "\t</基礎情報>\n"
    "</gyomudata>\n";

TEST(UpdateXmlFile, RewritesAnUnchangedFileWithoutIndentationKeepingItsProlog) {
    test::TempFolder dir;
    const std::string path = dir / "INDEX_D.XML";
    test::WriteFile(path, kIndexFile);
    RecordingHandler h(path);
    XmlResult result;
    // The file is saved even though the handler changed nothing. The parsed tree no longer holds
    // the blanks between elements, so line ends and tabs inside the root vanish, while the three
    // lines before it are written back one per line.
    ASSERT_TRUE(UpdateXmlFile(path, h, &result)) << result.diagnostics;
    EXPECT_EQ(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<?xml-stylesheet type=\"text/xsl\" href=\"INDE_D04.XSL\"?>\n"
        "<!DOCTYPE gyomudata SYSTEM \"TIND_D04.DTD\">\n"
        "<gyomudata DTD_version=\"04\"><基礎情報><適用要領基準>地籍201604-01</適用要領基準>"
        "</基礎情報></gyomudata>\n",
        test::ReadFile(path));
    EXPECT_EQ((Calls{"<gyomudata", "<基礎情報", "<適用要領基準", ">適用要領基準", ">基礎情報",
                     ">gyomudata"}),
              h.calls);
}

TEST(UpdateXmlFile, SavesTheEditedValue) {
    test::TempFolder dir;
    const std::string path = dir / "INDEX_D.XML";
    test::WriteFile(path, kIndexFile);
    RecordingHandler h(path);
    std::string seen;
    h.onBegin = [&seen](XmlNode n) {
        if (n.NameIs("適用要領基準")) {
            seen = n.Text();
            // Passing on the result of SetText makes a refused text stop the walk, and a stopped
            // walk is not saved.
            return n.SetText("地籍201704-01");
        }
        return true;
    };
    ASSERT_TRUE(UpdateXmlFile(path, h));
    EXPECT_EQ("地籍201604-01", seen);

    // A second handler reads the file again, so the check is on what reached the disk and not on
    // the edited tree.
    RecordingHandler reader(path);
    std::string now;
    reader.onBegin = [&now](XmlNode n) {
        if (n.NameIs("適用要領基準")) now = n.Text();
        return true;
    };
    ASSERT_TRUE(ReadXmlFile(path, reader));
    EXPECT_EQ("地籍201704-01", now);
}

const std::string kFile =
    "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<r>\n  <v>\x87\x40</v>\n</r>\n";

TEST(UpdateXmlFile, FailedSaveLeavesTheOriginalByteForByte) {
    const struct {
        const char* name;
        FsOp op;
        int error;
    } cases[] = {
        {"temporary file cannot be created", FsOp::OpenFile, EACCES},
        {"disk full during the write", FsOp::Write, ENOSPC},
        {"rename fails", FsOp::Rename, EIO},
    };
    // Each case has its own folder and file system, so neither the count of calls nor a leftover
    // file of one can affect the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string path = dir / "SURV_TSK.XML";
        test::WriteFile(path, kFile);
        FaultyFileSystem fs;
        // Opening for the save is the second open; the first one reads the file.
        fs.Fail(c.op, c.error, {}, c.op == FsOp::OpenFile ? 1 : 0, -1);
        RecordingHandler h(path);
        // The edit is made in the tree before the save fails, so the comparison with kFile below
        // would show any part of it that reached the disk.
        h.onBegin = [](XmlNode n) { return !n.NameIs("v") || n.SetText("changed"); };
        XmlResult result;
        EXPECT_FALSE(UpdateXmlFile(fs, path, h, &result));
        EXPECT_EQ(XmlStatus::WriteFailed, result.status);
        EXPECT_EQ(c.error, result.error);
        EXPECT_EQ(kFile, test::ReadFile(path));
        std::vector<FolderEntry> entries;
        // The folder is listed through the real file system, where the fault set above does not
        // apply. One entry means the XML file alone.
        ASSERT_EQ(0, RealFileSystem().ListFolder(dir.path(), entries));
        EXPECT_EQ(1u, entries.size()) << "temporary file left behind";
    }
}

// Text the encoding cannot hold becomes a character reference; a name cannot, so the save
// fails and the file stays as it was.
TEST(UpdateXmlFile, NameTheEncodingCannotHoldFailsTheSave) {
    const struct {
        const char* encoding;
        const char* text;     // a character of the encoding, in its bytes
        const char* foreign;  // a character it cannot hold, in UTF-8
        const char* reference;
    } cases[] = {
        {"ISO-8859-1", "\xE9", "地", "&#22320;"},
        {"Shift_JIS", "\x87\x40", "\xC3\xA9", "&#233;"},  // ① and é
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        test::TempFolder dir;
        const std::string path = dir / "file.xml";
        // head ends right after the text of r, which is where the handlers append, so the expected
        // file is head, the reference and the end tag. For 地, U+5730, the reference is decimal
        // 22320.
        const std::string head =
            std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n<r>" + c.text;
        const std::string file = head + "</r>\n";
        test::WriteFile(path, file);
        RecordingHandler text(path);
        // r is the only element, so this runs once. A refused append returns a node that is not
        // text, and the resulting false would end the walk.
        text.onEnd = [&](XmlNode n) { return n.AppendChild(n.CreateTextNode(c.foreign)).IsText(); };
        ASSERT_TRUE(UpdateXmlFile(path, text));
        EXPECT_EQ(head + c.reference + "</r>\n", test::ReadFile(path));

        // The first update has saved its reference into the file, so the original is put back.
        test::WriteFile(path, file);
        RecordingHandler name(path);
        // The name starts with x and is valid XML, so creating and placing the element succeeds.
        // The failure comes only when the name has to be written in the file's encoding, hence
        // SerializeFailed and not WalkAborted.
        name.onEnd = [&](XmlNode n) {
            return n.AppendChild(n.CreateElement(std::string("x") + c.foreign)).IsElement();
        };
        XmlResult result;
        EXPECT_FALSE(UpdateXmlFile(path, name, &result));
        EXPECT_EQ(XmlStatus::SerializeFailed, result.status);
        EXPECT_EQ(file, test::ReadFile(path));
    }
}

// libxml2 writes UTF-7 markup, the declaration included, in base64 shifts that no parser
// reads back: such a file is read but never saved over.
TEST(UpdateXmlFile, FileThatWouldNotParseBackIsNotSaved) {
    test::TempFolder dir;
    const std::string path = dir / "utf7.xml";
    const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-7\"?><r><v>a</v></r>";
    test::WriteFile(path, file);
    RecordingHandler h(path);
    h.onBegin = [](XmlNode n) { return !n.NameIs("v") || n.SetText("b"); };
    XmlResult result;
    EXPECT_FALSE(UpdateXmlFile(path, h, &result));
    EXPECT_EQ(XmlStatus::SerializeFailed, result.status);
    EXPECT_EQ(file, test::ReadFile(path));
    EXPECT_EQ((std::vector<std::string>{"<r", "<v", ">v", ">r"}), h.calls);  // it was read
}

// Every way a driver can fail returns false, reports why, and leaves the file as it was (or
// absent when it was absent).
TEST(XmlDrivers, FailuresReturnFalseAndLeaveTheFileAlone) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        std::function<void(RecordingHandler&)> setup;
        XmlStatus status;
    };
    // In the abort case the third begin is b, after r and a. An exception from a handler must not
    // leave the driver: it comes back as the status HandlerThrew.
    const Case cases[] = {
        {"missing file", nullptr, {}, XmlStatus::ReadFailed},
        {"not well-formed", "<r><a></r>", {}, XmlStatus::ParseFailed},
        {"empty file", "", {}, XmlStatus::ParseFailed},
        {"handler aborts at third element", "<r>\n <a/>\n <b/>\n <c/>\n</r>",
         [](RecordingHandler& h) { h.onBegin = [n = 0](XmlNode) mutable { return ++n != 3; }; },
         XmlStatus::WalkAborted},
        {"handler throws", "<r>\n <a/>\n</r>",
         [](RecordingHandler& h) {
             h.onEnd = [](XmlNode n) -> bool {
                 if (n.NameIs("a")) throw std::runtime_error("boom");
                 return true;
             };
         },
         XmlStatus::HandlerThrew},
    };
    for (const Case& c : cases) {
        // Both drivers must fail alike. The handler and its setup are made anew each time, as the
        // abort case counts elements in a variable of its own lambda.
        for (bool update : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (update ? " (update)" : " (read)"));
            test::TempFolder dir;
            const std::string path = dir / "SURVEY.XML";
            if (c.content) test::WriteFile(path, c.content);
            RecordingHandler h(path);
            // Cases without a setup hold an empty function, and calling one would throw.
            if (c.setup) c.setup(h);
            XmlResult result;
            EXPECT_FALSE(update ? UpdateXmlFile(path, h, &result) : ReadXmlFile(path, h, &result));
            EXPECT_EQ(c.status, result.status) << ToString(result.status);
            if (c.content) {
                EXPECT_EQ(c.content, test::ReadFile(path));
            } else {
                // An update must not create the file it could not read.
                EXPECT_FALSE(test::Exists(path));
            }
            if (c.status == XmlStatus::ReadFailed) {
                EXPECT_EQ(ENOENT, result.error);
            }
            if (c.status == XmlStatus::ParseFailed) {
                EXPECT_FALSE(result.diagnostics.empty());
            }
        }
    }
}

TEST(XmlDrivers, DiagnosticsAreCapturedNotPrinted) {
    test::TempFolder dir;
    const std::string path = dir / "bad.xml";
    test::WriteFile(path, "<r>\n<a>\n</r>\n");
    RecordingHandler h(path);
    XmlResult result;
    // libxml2 prints errors to stderr by default. The capture has to end before the checks below,
    // or their own failure messages could be swallowed with the rest.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadXmlFile(path, h, &result));
    const std::string printed =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ("", printed);
    EXPECT_NE(std::string::npos, result.diagnostics.find("bad.xml:3"));
    EXPECT_NE(std::string::npos, result.diagnostics.find("mismatch")) << result.diagnostics;
}

// What a handler did: its calls (with the text of every element below the document element)
// and the driver's outcome.
struct ReadRun {
    bool ok = false;
    XmlStatus status = XmlStatus::Ok;
    std::vector<std::string> calls;
};

// AbortAtB and ThrowAtB act at the begin of an element b; RootOnly refuses to descend from the
// root.
enum class Twist { None, AbortAtB, ThrowAtB, RootOnly };

ReadRun Read(bool streamed, const std::string& path, Twist twist) {
    RecordingHandler h(path);
    h.onBegin = [&h, twist](XmlNode n) {
        // The parent of the document element is the document node, whose own parent is null, so
        // this holds just for elements below the root. The root is left out because a stream has
        // not read its content yet when it begins, while the tree read has.
        if (n.Parent().Parent()) h.calls.push_back("=" + n.Text());
        if (twist == Twist::ThrowAtB && n.NameIs("b")) throw std::runtime_error("b");
        return !(twist == Twist::AbortAtB && n.NameIs("b"));
    };
    h.descend = [twist](XmlNode n) { return twist != Twist::RootOnly && !n.NameIs("skip"); };
    XmlResult result;
    ReadRun run;
    run.ok = streamed ? StreamXmlFile(RealFileSystem(), path, h, &result)
                      : ReadXmlFile(RealFileSystem(), path, h, &result);
    run.status = result.status;
    run.calls = h.calls;
    return run;
}

struct StreamCase {
    const char* name;
    const char* xml;
    Twist twist = Twist::None;
};

// These documents exercise the rules that the streamed read must apply without a whole tree: where
// a list of children ends, which blanks are dropped before that is judged, and what a skipped
// subtree hides. A line end between two elements is normally dropped, but under
// xml:space="preserve" it is kept as text.
const StreamCase kSameCalls[] = {
    {"records", "<?xml version=\"1.0\"?>\n<r>\n  <a><v>1</v></a>\n  <b> two </b>\n</r>\n"},
    {"nested children and skipped subtree",
     "<r><a><x><y>deep</y></x><skip><z/></skip></a><b/></r>"},
    {"comment between children ends them", "<r><a/><!-- c --><b/></r>"},
    {"instruction between children ends them", "<r><a/>\n<?pi x?>\n<b/></r>"},
    {"text between children ends them", "<r><a/> t <b/></r>"},
    {"CDATA after blank text ends them", "<r><a/>  <![CDATA[ ]]><b/></r>"},
    {"text first: no children", "<r>lead<a/><b/></r>"},
    {"blank text kept by xml:space", "<r xml:space=\"preserve\"><a/>\n<b/></r>"},
    {"blank text inside a child kept by xml:space",
     "<r><a xml:space=\"preserve\"> <v>1</v> </a><b/></r>"},
    {"prefixed names", "<p:r xmlns:p=\"urn:x\"><p:a>1</p:a><b xmlns=\"urn:y\">2</b></p:r>"},
    {"empty document element", "<r/>"},
    {"comment inside a child", "<r><a><v/><!-- c --><w/></a><b/></r>"},
    {"Shift_JIS text",
     "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><a>\x8E\xCA\x90\x5E\x87\x40</a></r>"},
    {"handler stops", "<r><a/><b/><c/></r>", Twist::AbortAtB},
    {"handler throws", "<r><a/><b/><c/></r>", Twist::ThrowAtB},
    {"root not entered", "<r><a/><b/></r>", Twist::RootOnly},
    {"document element only in a prolog", "<!DOCTYPE r SYSTEM \"r.dtd\"><!-- c --><r><a/></r>"},
};

TEST(StreamXmlFile, GivesTheHandlerWhatTheTreeReadGives) {
    test::TempFolder dir;
    const std::string path = dir / "f.xml";
    for (const StreamCase& c : kSameCalls) {
        // The file is overwritten for each case and read twice. The tree read supplies the
        // expected calls, so a change to the rules of the walk has to be made in both readers.
        test::WriteFile(path, c.xml);
        const ReadRun tree = Read(false, path, c.twist);
        const ReadRun streamed = Read(true, path, c.twist);
        EXPECT_EQ(tree.ok, streamed.ok) << c.name;
        EXPECT_EQ(ToString(tree.status), ToString(streamed.status)) << c.name;
        EXPECT_EQ(tree.calls, streamed.calls) << c.name;
        // Two empty lists would be equal too, so at least one call must have been made, even in
        // the cases that stop early.
        EXPECT_FALSE(tree.calls.empty()) << c.name;
    }
}

// A file refused as a whole: the tree read never calls the handler, the streamed one may have
// called it for what came before the fault, and both fail the same way.
TEST(StreamXmlFile, RefusesWhatTheTreeReadRefuses) {
    // In the Shift_JIS case 81 is a lead byte and the < after it is no valid trail byte, an error
    // that lies behind the complete element a.
    const struct {
        const char* name;
        const char* xml;
        XmlStatus status;
    } cases[] = {
        {"unclosed at the end", "<r><a>1</a><b>2</b>", XmlStatus::ParseFailed},
        {"second document element", "<r><a/></r><r/>", XmlStatus::ParseFailed},
        {"bad byte late in Shift_JIS",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><a>1</a><b>\x81</b></r>",
         XmlStatus::ParseFailed},
        {"entity declared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r><a/></r>",
         XmlStatus::EntityDeclared},
        {"no document element", "<?xml version=\"1.0\"?>\n<!-- only -->\n", XmlStatus::ParseFailed},
        {"empty file", "", XmlStatus::ParseFailed},
    };
    test::TempFolder dir;
    const std::string path = dir / "f.xml";
    for (const auto& c : cases) {
        test::WriteFile(path, c.xml);
        const ReadRun tree = Read(false, path, Twist::None);
        const ReadRun streamed = Read(true, path, Twist::None);
        EXPECT_FALSE(tree.ok) << c.name;
        EXPECT_FALSE(streamed.ok) << c.name;
        EXPECT_EQ(ToString(c.status), ToString(tree.status)) << c.name;
        EXPECT_EQ(ToString(c.status), ToString(streamed.status)) << c.name;
        // The tree is complete before the walk starts, so an error anywhere in the file means no
        // calls. The streamed read is not held to this, and its callers must discard what they
        // gathered when it returns false.
        EXPECT_TRUE(tree.calls.empty()) << c.name;
    }
    const ReadRun entity = Read(true, path, Twist::None);
    EXPECT_TRUE(entity.calls.empty());
    // A file that cannot be opened is ReadFailed in the streamed read too, as opposed to the empty
    // file, which opens and then fails to parse.
    const ReadRun missing = Read(true, dir / "missing.xml", Twist::None);
    EXPECT_EQ(XmlStatus::ReadFailed, missing.status);
}

}  // namespace
}  // namespace orvo
