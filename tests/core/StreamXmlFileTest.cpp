// The streamed read driver gives a handler what the tree read gives it, on real files.
#include <gtest/gtest.h>

#include <stdexcept>

#include "SurvTskTestFile.h"
#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/model/MediaSession.h"
#include "core/operations/MediaLoading.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

using test::RecordingHandler;

// What a handler did: its calls (with the text of every element below the document element)
// and the driver's outcome.
struct ReadRun {
    bool ok = false;
    XmlStatus status = XmlStatus::Ok;
    // Begin and end calls in the order they came, written as "<a" and ">a", with the "=text"
    // entries that Read adds from onBegin.
    std::vector<std::string> calls;
};

// Ways to bend the handler in Read. AbortAtB returns false at the begin of b, ThrowAtB throws
// there, and RootOnly makes descend refuse every element, the document element included.
enum class Twist { None, AbortAtB, ThrowAtB, RootOnly };

// Runs one of the two drivers over the file at path. Each call builds its own handler and result,
// so a tree run and a streamed run share nothing but the bytes on disk, and their outcomes can be
// compared field by field.
ReadRun Read(bool streamed, const std::string& path, Twist twist) {
    RecordingHandler h(path);
    h.onBegin = [&h, twist](XmlNode n) {
        // The document element's parent is the document node, which has no parent itself, so the
        // root adds no text entry. For <r><a>1</a></r> just a adds "=1". The text is pushed before
        // the twist is applied, so the content of b is compared even when the handler stops or
        // throws there.
        if (n.Parent().Parent()) h.calls.push_back("=" + n.Text());
        if (twist == Twist::ThrowAtB && n.NameIs("b")) throw std::runtime_error("b");
        return !(twist == Twist::AbortAtB && n.NameIs("b"));
    };
    // Refusing to descend skips the children but not the element itself: "skip" is still reported,
    // while the z inside it is not.
    h.descend = [twist](XmlNode n) { return twist != Twist::RootOnly && !n.NameIs("skip"); };
    XmlResult result;
    ReadRun run;
    run.ok = streamed ? StreamXmlFile(RealFileSystem(), path, h, &result)
                      : ReadXmlFile(RealFileSystem(), path, h, &result);
    run.status = result.status;
    run.calls = h.calls;
    return run;
}

struct Case {
    const char* name;
    const char* xml;
    Twist twist = Twist::None;
};

// No row states an expected outcome, because the tree read supplies it. A new row needs a name,
// the XML and, where the handler should misbehave, a Twist.
const Case kSameCalls[] = {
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
    for (const Case& c : kSameCalls) {
        // Each row overwrites the same file, and both reads then run on identical bytes before the
        // next row replaces them.
        test::WriteFile(path, c.xml);
        const ReadRun tree = Read(false, path, c.twist);
        const ReadRun streamed = Read(true, path, c.twist);
        EXPECT_EQ(tree.ok, streamed.ok) << c.name;
        EXPECT_EQ(ToString(tree.status), ToString(streamed.status)) << c.name;
        EXPECT_EQ(tree.calls, streamed.calls) << c.name;
        // Two empty lists would compare equal, so this makes sure that the handler was really
        // called. Even the rows that stop or throw at b have reported r by then.
        EXPECT_FALSE(tree.calls.empty()) << c.name;
    }
}

// A file refused as a whole: the tree read never calls the handler, the streamed one may have
// called it for what came before the fault, and both fail the same way.
TEST(StreamXmlFile, RefusesWhatTheTreeReadRefuses) {
    // The status is part of the expectation here: an entity declaration has its own status, while
    // the other rows count as parse failures, the empty file among them.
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
        EXPECT_TRUE(tree.calls.empty()) << c.name;
    }
    const ReadRun entity = Read(true, path, Twist::None);
    EXPECT_TRUE(entity.calls.empty());
    // A file that cannot be opened is told apart from an empty one: it gives ReadFailed, where the
    // empty file gives ParseFailed.
    const ReadRun missing = Read(true, dir / "missing.xml", Twist::None);
    EXPECT_EQ(XmlStatus::ReadFailed, missing.status);
}

// Loading reads SURV_TSK.XML streamed; a file found not well-formed after its records adds no
// deliverable, as when nothing could be read at all.
TEST(StreamXmlFile, SurvTskFileBrokenAfterItsRecordsAddsNothing) {
    test::TskMedium m;
    // The path matches the record built below: its default div and dd are TISEKI and WORK and its
    // sub is F1PROC_1, the folder that TskMedium assigns to area 1.
    m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF");
    const std::string records =
        test::RecordXml({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "一"}}});
    m.WriteTsk(test::TskDocument(records));
    // The intact file is read first to prove that this record does yield a deliverable. Without
    // that, the zero after the second read could have some other cause than the cut.
    EXPECT_TRUE(ReadSurvTskFile(m.tskPath(), m.session));
    EXPECT_EQ(1, m.session.GetDeliverableCount());

    std::string broken = test::TskDocument(records);
    // The last '<' starts </SURV_DATA>, so the record before it stays complete and the fault shows
    // up only at the end of the file.
    broken.resize(broken.rfind('<'));  // the end tag of the document element is cut off
    // The first read left one deliverable in the session. It has to go, so that the final count
    // shows only what the broken file added.
    m.session.ClearDeliverables();
    m.WriteTsk(broken);
    EXPECT_FALSE(ReadSurvTskFile(m.tskPath(), m.session));
    EXPECT_EQ(0, m.session.GetDeliverableCount());
}

}  // namespace
}  // namespace orvo
