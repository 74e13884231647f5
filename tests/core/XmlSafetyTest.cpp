// Failed saves, hostile documents and the editing operations of the DOM layer.
#include <gtest/gtest.h>

#include <cerrno>

#include "FaultyFileSystem.h"
#include "TempFolder.h"
#include "XmlTestHandler.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

using test::FaultyFileSystem;
using test::FsOp;
using test::RecordingHandler;

// The indentation matters to the comparison below: even a save without an edit would drop it and
// change the bytes.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempFolder dir;
        const std::string path = dir / "SURV_TSK.XML";
        test::WriteFile(path, kFile);
        FaultyFileSystem fs;
        // Opening for the save is the second open; the first one reads the file.
        fs.Fail(c.op, c.error, {}, c.op == FsOp::OpenFile ? 1 : 0, -1);
        RecordingHandler h(path);
        // Changes the text of v and lets other elements pass, so the walk succeeds and the failure
        // comes from the save.
        h.onBegin = [](XmlNode n) { return !n.NameIs("v") || n.SetText("changed"); };
        XmlResult result;
        EXPECT_FALSE(UpdateXmlFile(fs, path, h, &result));
        EXPECT_EQ(XmlStatus::WriteFailed, result.status);
        // The injected error number has to reach the caller unchanged, whichever step of the save
        // failed.
        EXPECT_EQ(c.error, result.error);
        EXPECT_EQ(kFile, test::ReadFile(path));
        std::vector<FolderEntry> entries;
        // Listed through the real file system, so that the injected fault cannot affect the check.
        // The single entry expected is the original file. A second one would be the temporary file
        // that the save writes before renaming it.
        ASSERT_EQ(0, RealFileSystem().ListFolder(dir.path(), entries));
        EXPECT_EQ(1u, entries.size()) << "temporary file left behind";
    }
}

TEST(XmlDocument, EntityDeclarationsAreRefusedAndNothingExternalIsRead) {
    test::TempFolder dir;
    const std::string secretPath = dir / "secret.txt";
    test::WriteFile(secretPath, "SECRET");
    // The rows cover an external file, a parameter entity, nested entities that grow when
    // expanded, and an unparsed entity. The last is declared but not used in the content, so the
    // declaration alone is enough for a refusal.
    const std::string refused[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"" + secretPath + "\">]><r>&e;</r>",
        "<!DOCTYPE r [<!ENTITY % p SYSTEM \"" + secretPath + "\"> %p;]><r/>",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><r>&b;</r>",
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"x.gif\" NDATA gif>]><r/>",
    };
    for (const std::string& xml : refused) {
        SCOPED_TRACE(xml);
        XmlResult result;
        EXPECT_FALSE(XmlDocument::Parse(xml, "hostile.xml", result));
        EXPECT_EQ(XmlStatus::EntityDeclared, result.status);
        // The content of the external file must not leak into the error text either.
        EXPECT_EQ(std::string::npos, result.diagnostics.find("SECRET"));
    }

    // An external document type definition is neither fetched nor needed.
    const std::string dtdPath = dir / "r.dtd";
    // The definition really declares e and a default attribute for r. If it were loaded, SECRET
    // would appear in the element's text or in the output.
    test::WriteFile(dtdPath, "<!ENTITY e \"SECRET\"><!ATTLIST r a CDATA \"SECRET\">");
    XmlResult result;
    XmlDocument doc =
        XmlDocument::Parse("<!DOCTYPE r SYSTEM \"" + dtdPath + "\"><r>x&e;y</r>", "r.xml", result);
    ASSERT_TRUE(doc) << result.diagnostics;
    // The undefined reference &e; adds nothing to the text, but it stays in the tree as a
    // reference and is written back unchanged below.
    EXPECT_EQ("xy", doc.DocumentElement().Text());
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ(std::string::npos, out.find("SECRET"));
    EXPECT_NE(std::string::npos, out.find("<r>x&e;y</r>")) << out;
}

TEST(XmlNode, SetTextEscapesMarkupCharacters) {
    XmlResult result;
    XmlDocument doc = XmlDocument::Parse("<r><v>old<i/></v></r>", "m.xml", result);
    ASSERT_TRUE(doc);
    XmlNode v = doc.DocumentElement().FirstChildElement();
    // A handle to the text node "old", kept to see what becomes of a child that SetText replaces.
    XmlNode removedChild = v.FirstChild();
    ASSERT_TRUE(v.SetText(" a & b <c> &amp; \"d\" "));
    // Text() leaves off the blanks at both ends, while the serialized form below still has them.
    // The characters "&amp;" were given as plain text, so they come back literally and are not
    // read as an escaped ampersand.
    EXPECT_EQ("a & b <c> &amp; \"d\"", v.Text());
    EXPECT_FALSE(removedChild.Parent());  // detached, still a valid handle
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    // Each "&" is escaped once, so the literal "&amp;" becomes "&amp;amp;". Parsing the output
    // again must give the same text.
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<r><v> a &amp; b &lt;c&gt; &amp;amp; \"d\" </v></r>\n",
              out);
    XmlDocument again = XmlDocument::Parse(out, "again.xml", result);
    ASSERT_TRUE(again) << result.diagnostics;
    // Asked of r this time, which has no text of its own: Text() also gathers the text of the
    // elements below.
    EXPECT_EQ("a & b <c> &amp; \"d\"", again.DocumentElement().Text());

    // Text XML cannot hold is refused and the element keeps its content.
    EXPECT_FALSE(v.SetText(std::string("a\0b", 3)));
    // XML 1.0 has no way to write this control character, not even as a character reference.
    EXPECT_FALSE(v.SetText("\x01"));
    // These two bytes cannot occur in UTF-8, the encoding that SetText expects.
    EXPECT_FALSE(v.SetText("\xFF\xFE"));
    EXPECT_EQ("a & b <c> &amp; \"d\"", v.Text());
    ASSERT_TRUE(v.SetText(""));
    // Empty text leaves the element without children instead of adding an empty text node.
    EXPECT_FALSE(v.FirstChild());
}

TEST(XmlNode, BuildsRemovesAndSelectsElements) {
    XmlResult result;
    XmlDocument doc = XmlDocument::Parse(
        "<SURV_DATA><rec><成果ファイル情報>1</成果ファイル情報><x/><成果ファイル情報>2"
        "</成果ファイル情報></rec><ソフトメーカ用TAG/></SURV_DATA>",
        "m.xml", result);
    ASSERT_TRUE(doc);
    XmlNode root = doc.DocumentElement();
    XmlNode rec = root.FirstChildElement();
    XmlNode tag = rec.NextSiblingElement();
    ASSERT_TRUE(tag.NameIs("ソフトメーカ用tag"));

    auto files = rec.SelectChildren("成果ファイル情報");
    ASSERT_EQ(2u, files.size());
    // The path starts at the children of root and, like NameIs, ignores case, so REC finds rec.
    // The same nodes are expected in the same order.
    EXPECT_EQ(files, root.SelectPath("REC/成果ファイル情報"));
    // files is a separate list of handles, so removing nodes from the tree does not disturb the
    // loop.
    for (auto it = files.rbegin(); it != files.rend(); ++it) EXPECT_TRUE(rec.RemoveChild(*it));
    EXPECT_TRUE(rec.SelectChildren("成果ファイル情報").empty());
    EXPECT_FALSE(rec.RemoveChild(files[0]));  // no longer a child

    XmlNode owner = rec.OwnerDocument();
    XmlNode added = owner.CreateElement("地籍調査成果情報");
    // A created element belongs to the document but has no place in the tree until it is inserted,
    // here between rec and tag.
    ASSERT_TRUE(root.InsertBefore(added, tag));
    // AppendChild returns the node it placed, which is then used to add the text. It returns a
    // null node when it refuses.
    XmlNode name = added.AppendChild(owner.CreateElement("地籍調査成果名称"));
    ASSERT_TRUE(name.AppendChild(owner.CreateTextNode("測量標の設置状況写真 & 1")));
    ASSERT_TRUE(added.AppendChild(owner.CreateElement("副題")));
    // A node that already has a parent is refused rather than moved.
    EXPECT_FALSE(root.AppendChild(added)) << "already placed";
    // root contains added, so placing it there would close a loop in the tree.
    EXPECT_FALSE(added.AppendChild(root)) << "an ancestor";
    EXPECT_FALSE(owner.CreateElement("bad name"));
    EXPECT_FALSE(owner.CreateElement(""));

    XmlNode unused = owner.CreateElement("unused");  // freed with the document
    ASSERT_TRUE(unused);
    XmlDocument other = XmlDocument::Create();
    // A node created by another document is refused as well.
    EXPECT_FALSE(root.AppendChild(other.CreateElement("foreign")));

    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ(
        "<?xml version=\"1.0\"?>\n<SURV_DATA><rec><x/></rec><地籍調査成果情報><地籍調査成果名称>"
        "測量標の設置状況写真 &amp; 1</地籍調査成果名称><副題/></地籍調査成果情報>"
        "<ソフトメーカ用TAG/></SURV_DATA>\n",
        out);
}

// Text the encoding cannot hold becomes a character reference; a name cannot, so the save
// fails and the file stays as it was.
TEST(UpdateXmlFile, NameTheEncodingCannotHoldFailsTheSave) {
    const struct {
        const char* encoding;
        const char* text;     // a character of the encoding, in its bytes
        const char* foreign;  // a character it cannot hold, in UTF-8
        // The decimal code point of the foreign character: 地 is U+5730, which is 22320, and é is
        // U+00E9, which is 233.
        const char* reference;
    } cases[] = {
        {"ISO-8859-1", "\xE9", "地", "&#22320;"},
        {"Shift_JIS", "\x87\x40", "\xC3\xA9", "&#233;"},  // ① and é
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        test::TempFolder dir;
        const std::string path = dir / "file.xml";
        // Everything up to the end of the text is shared by the input and the expected output, so
        // the one difference allowed after the first save is the added reference.
        const std::string head =
            std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n<r>" + c.text;
        const std::string file = head + "</r>\n";
        test::WriteFile(path, file);
        RecordingHandler text(path);
        // r is the only element, so the callback runs once. If the append failed, IsText() would
        // be false and the update would stop.
        text.onEnd = [&](XmlNode n) { return n.AppendChild(n.CreateTextNode(c.foreign)).IsText(); };
        ASSERT_TRUE(UpdateXmlFile(path, text));
        EXPECT_EQ(head + c.reference + "</r>\n", test::ReadFile(path));

        // The first update has changed the file, so the original content is written again before
        // the second attempt.
        test::WriteFile(path, file);
        RecordingHandler name(path);
        name.onEnd = [&](XmlNode n) {
            // "x" followed by the foreign character is a valid XML name, so creating and placing
            // the element succeeds. The failure appears only when the tree is converted to the
            // file's encoding, hence SerializeFailed and not WalkAborted.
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
    // Edits v, so the refused save would have carried a real change.
    h.onBegin = [](XmlNode n) { return !n.NameIs("v") || n.SetText("b"); };
    XmlResult result;
    EXPECT_FALSE(UpdateXmlFile(path, h, &result));
    EXPECT_EQ(XmlStatus::SerializeFailed, result.status);
    EXPECT_EQ(file, test::ReadFile(path));
    // The complete list of calls shows that parsing and the walk succeeded, and that the update
    // failed only at the save.
    EXPECT_EQ((std::vector<std::string>{"<r", "<v", ">v", ">r"}), h.calls);  // it was read
}

TEST(XmlDocument, BlankTextBetweenMarkupIsDroppedOtherTextKept) {
    XmlResult result;
    // The blanks in a are its only content and stay, and those in p are kept by xml:space. In b
    // the text " x " stays, but the single blank between <i/> and </b> is dropped.
    XmlDocument doc = XmlDocument::Parse(
        "<!DOCTYPE r>\n<r>\n <a>  </a>\n <!-- c -->\n <b> x <i/> </b>\n"
        " <p xml:space=\"preserve\"> <i/> </p>\n</r>",
        "m.xml", result);
    ASSERT_TRUE(doc) << result.diagnostics;
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r>\n<r><a>  </a><!-- c --><b> x <i/></b>"
        "<p xml:space=\"preserve\"> <i/> </p></r>\n",
        out);
}

}  // namespace
}  // namespace orvo
