// The element walk and the read/update drivers on real files.
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

using test::RecordingHandler;
using Calls = std::vector<std::string>;

// Walks `xml` (parsed from memory) with `handler`; returns the walk's result.
bool Walk(const std::string& xml, RecordingHandler& handler) {
    XmlResult result;
    // The document has to outlive the walk, because the nodes handed to the handler belong to it.
    // The handler's calls are strings and can be checked after it is gone.
    XmlDocument doc = XmlDocument::Parse(xml, "walk.xml", result);
    // ASSERT_TRUE returns without a value and so cannot be used in a function that returns bool.
    // The diagnostics are printed to explain a failed parse.
    EXPECT_TRUE(doc) << result.diagnostics;
    return WalkElement(doc.DocumentElement(), handler);
}

TEST(WalkElement, BeginPreOrderEndPostOrderAndOnlyChosenElementsEntered) {
    // The line breaks and indentation between the elements do not count as text that ends a visit,
    // or neither a nor b would be reached. The "t" at the start of c does count.
    const std::string xml =
        "<r>\n  <a>\n    <a1/>\n    <a2>text</a2>\n  </a>\n  <b>\n    <b1/>\n  </b>\n  "
        "<c>t<c1/></c>\n"
        "</r>\n";
    RecordingHandler h;
    h.descend = [](XmlNode n) { return !n.NameIs("B"); };  // names compared ignoring case
    ASSERT_TRUE(Walk(xml, h));
    // b is not entered; c starts with text, so its child element is not visited.
    EXPECT_EQ((Calls{"<r", "<a", "<a1", ">a1", "<a2", ">a2", ">a", "<b", ">b", "<c", ">c", ">r"}),
              h.calls);

    RecordingHandler rootOnly;
    // Refusing every element still gives the document element its begin and its end, since descend
    // decides only about the children.
    rootOnly.descend = [](XmlNode) { return false; };
    ASSERT_TRUE(Walk(xml, rootOnly));
    EXPECT_EQ((Calls{"<r", ">r"}), rootOnly.calls);
}

TEST(WalkElement, CommentOrInstructionAmongChildrenEndsTheVisit) {
    for (const char* between : {"<!-- note -->", "<?pi data?>"}) {
        const std::string xml = std::string("<r><e1/><e2/>") + between + "<e3/></r>";
        RecordingHandler h;
        ASSERT_TRUE(Walk(xml, h)) << between;
        // e3 is missing although it is an element child of r: siblings are followed only while the
        // next node is an element. The visit ends early but counts as a success, so r still gets
        // its end call.
        EXPECT_EQ((Calls{"<r", "<e1", ">e1", "<e2", ">e2", ">r"}), h.calls) << between;
    }
}

TEST(WalkElement, RemovingTheCurrentElementContinuesWithItsNextSibling) {
    XmlResult result;
    XmlDocument doc = XmlDocument::Parse("<r><a/><x><y/></x><b/><x/></r>", "m.xml", result);
    ASSERT_TRUE(doc);
    RecordingHandler h;
    // For x the handler returns what RemoveChild returns, for other elements true. The walk has to
    // reach b although x has been unlinked by the time its end call returns. The second x covers a
    // removed element with no next sibling, after which the walk goes back up to r.
    h.onEnd = [](XmlNode n) { return !n.NameIs("x") || n.Parent().RemoveChild(n); };
    ASSERT_TRUE(WalkElement(doc.DocumentElement(), h));
    EXPECT_EQ((Calls{"<r", "<a", ">a", "<x", "<y", ">y", ">x", "<b", ">b", "<x", ">x", ">r"}),
              h.calls);
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    // Both x elements are gone, the first one together with its child y.
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<r><a/><b/></r>\n", out);
}

TEST(WalkElement, FalseAtTheThirdElementStopsEverything) {
    const std::string xml = "<r><a><b/></a><c/></r>";
    for (bool atBegin : {true, false}) {
        RecordingHandler h;
        int count = 0;
        // The counter is captured by reference and shared by all calls of the callback, so the
        // result is true, true, then false at the third. It is declared inside the loop and starts
        // at 0 again for the second round.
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
    // A default-constructed XmlNode refers to no node. The walk reports failure before it makes a
    // handler call.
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

// The handler edits nothing, yet the file is saved. The tabs and line breaks inside the document
// element are dropped, while the declaration, the style sheet instruction and the document type
// declaration each keep their own line. The DTD and the style sheet do not exist in the folder and
// are not needed.
TEST(UpdateXmlFile, RewritesAnUnchangedFileWithoutIndentationKeepingItsProlog) {
    test::TempFolder dir;
    const std::string path = dir / "INDEX_D.XML";
    test::WriteFile(path, kIndexFile);
    RecordingHandler h(path);
    XmlResult result;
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
            // Returning SetText's result stops the walk if the text is refused, and UpdateXmlFile
            // then fails instead of saving the old value.
            return n.SetText("地籍201704-01");
        }
        return true;
    };
    ASSERT_TRUE(UpdateXmlFile(path, h));
    EXPECT_EQ("地籍201604-01", seen);

    // A second handler reads the file again from disk, which shows that the new value was saved
    // and not just changed in memory.
    RecordingHandler reader(path);
    std::string now;
    reader.onBegin = [&now](XmlNode n) {
        if (n.NameIs("適用要領基準")) now = n.Text();
        return true;
    };
    ASSERT_TRUE(ReadXmlFile(path, reader));
    EXPECT_EQ("地籍201704-01", now);
}

// Every way a driver can fail returns false, reports why, and leaves the file as it was (or
// absent when it was absent).
TEST(XmlDrivers, FailuresReturnFalseAndLeaveTheFileAlone) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no file
        // An empty function means the handler keeps its default behaviour. The content must then
        // cause the failure, or the absence of the file.
        std::function<void(RecordingHandler&)> setup;
        XmlStatus status;
    };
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
                 // Thrown at the end of a, when r has begun but not ended. The driver has to turn
                 // the exception into a status, because one that escaped would fail the test.
                 if (n.NameIs("a")) throw std::runtime_error("boom");
                 return true;
             };
         },
         XmlStatus::HandlerThrew},
    };
    for (const Case& c : cases) {
        for (bool update : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (update ? " (update)" : " (read)"));
            // Each run gets a fresh folder, so a file left by one driver cannot influence the
            // other.
            test::TempFolder dir;
            const std::string path = dir / "SURVEY.XML";
            if (c.content) test::WriteFile(path, c.content);
            RecordingHandler h(path);
            // setup creates new callbacks for each handler, so the counter in the aborting case
            // starts at 0 for the read and again for the update. It counts r, a and b, and returns
            // false at b.
            if (c.setup) c.setup(h);
            XmlResult result;
            EXPECT_FALSE(update ? UpdateXmlFile(path, h, &result) : ReadXmlFile(path, h, &result));
            EXPECT_EQ(c.status, result.status) << ToString(result.status);
            if (c.content) {
                // This would also notice a save of an unedited tree: the contents of both handler
                // cases are indented, and saving drops the indentation.
                EXPECT_EQ(c.content, test::ReadFile(path));
            } else {
                // A failed update must not create the file it could not read.
                EXPECT_FALSE(test::Exists(path));
            }
            if (c.status == XmlStatus::ReadFailed) {
                // The system's error number is passed on in the result, so a caller can tell a
                // missing file from one it may not open.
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
    // libxml2 reports errors on stderr unless told otherwise, so capturing has to start before the
    // read.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ReadXmlFile(path, h, &result));
    // Fetching the captured text also ends the capture. Both streams are joined, so a single
    // comparison covers them.
    const std::string printed =
        testing::internal::GetCapturedStderr() + testing::internal::GetCapturedStdout();
    EXPECT_EQ("", printed);
    EXPECT_NE(std::string::npos, result.diagnostics.find("bad.xml:3"));
    EXPECT_NE(std::string::npos, result.diagnostics.find("mismatch")) << result.diagnostics;
}

}  // namespace
}  // namespace orvo
