// Hostile documents, and the editing and saving of the DOM layer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "TempFolder.h"
#include "core/xml/XmlDom.h"
#include "core/xml/XmlParseRules.h"
#include "core/xml/XmlPartsParser.h"

namespace orvo {
namespace {

TEST(XmlDocument, EntityDeclarationsAreRefusedAndNothingExternalIsRead) {
    test::TempFolder dir;
    // The file exists and can be read, so a parser that followed one of the references would have
    // SECRET to show; a path without a file would prove nothing.
    const std::string secretPath = dir / "secret.txt";
    test::WriteFile(secretPath, "SECRET");
    // The declaration alone is enough for refusal: the list holds external, parameter, nested
    // internal and unparsed entities, and the last document never refers to its entity.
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
        EXPECT_EQ(std::string::npos, result.diagnostics.find("SECRET"));
    }

    // An external document type definition is neither fetched nor needed.
    const std::string dtdPath = dir / "r.dtd";
    // If this definition were loaded, the text would become xSECRETy and r would gain the
    // attribute a.
    test::WriteFile(dtdPath, "<!ENTITY e \"SECRET\"><!ATTLIST r a CDATA \"SECRET\">");
    XmlResult result;
    XmlDocument doc =
        XmlDocument::Parse("<!DOCTYPE r SYSTEM \"" + dtdPath + "\"><r>x&e;y</r>", "r.xml", result);
    ASSERT_TRUE(doc) << result.diagnostics;
    // A reference with no known declaration adds nothing to the text but stays in the tree, which
    // is why the save below writes &e; back in its place.
    EXPECT_EQ("xy", doc.DocumentElement().Text());
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ(std::string::npos, out.find("SECRET"));
    EXPECT_NE(std::string::npos, out.find("<r>x&e;y</r>")) << out;
}

// A document of `attributes` attributes on one start tag on its second line, in UTF-8.
std::string CrowdedTag(int attributes, const std::string& value = "v") {
    std::string xml = "<?xml version=\"1.0\"?>\n<r";
    // Names run a0, a1 and so on, since a repeated name would make the document fail for another
    // reason.
    for (int i = 0; i < attributes; ++i) xml += " a" + std::to_string(i) + "=\"" + value + "\"";
    return xml + "/>\n";
}

// `ascii` in UTF-16 or UTF-32 code units of `size` bytes, with a byte-order mark.
std::string Widened(const std::string& ascii, int size, bool bigEndian) {
    std::string out;
    // Index -1 stands for the byte-order mark. With two bytes and the low one first, 0xFEFF comes
    // out as FF FE; with bigEndian the shift starts at 8 and gives FE FF.
    for (int i = -1; i < static_cast<int>(ascii.size()); ++i) {
        const std::uint32_t c = i < 0 ? 0xFEFF : static_cast<unsigned char>(ascii[i]);
        for (int b = 0; b < size; ++b)
            out += static_cast<char>(c >> (8 * (bigEndian ? size - 1 - b : b)) & 0xFF);
    }
    return out;
}

// `ascii` in EBCDIC (IBM037), for the characters the documents below use.
std::string Ebcdic(const std::string& ascii) {
    // `from` and `to` run in parallel: the position of a character in one is the position of its
    // code in the other. A character that occurs more than once takes the code at its first
    // position. Pass only characters that occur in `from`, as the result of find is used directly
    // as the index.
    const std::string from = "<?xml version=\"1.0\" encoding=\"IBM037\"?>/r a0123456789v\n";
    const char to[] =
        "\x4C\x6F\xA7\x94\x93\x40\xA5\x85\x99\xA2\x89\x96\x95\x7E\x7F\xF1\x4B"
        "\xF0\x7F\x40\x85\x95\x83\x96\x84\x89\x95\x87\x7E\x7F\xC9\xC2\xD4\xF0"
        "\xF3\xF7\x7F\x6F\x6E\x61\x99\x40\x81\xF0\xF1\xF2\xF3\xF4\xF5\xF6\xF7\xF8"
        "\xF9\xA5\x25";
    std::string out;
    for (char c : ascii) out += to[from.find(c)];
    return out;
}

TEST(XmlParseRules, TooManyAttributesOrElementsAreFound) {
    constexpr std::size_t kMax = 20;
    constexpr auto kNone = xmlparse::MarkupExcess::Kind::None;
    constexpr auto kAttributes = xmlparse::MarkupExcess::Kind::Attributes;
    constexpr auto kElements = xmlparse::MarkupExcess::Kind::Elements;
    const auto elements = [](int count) {
        std::string xml = "<r>\n";
        // The root counts too, so the loop adds one element fewer than asked. The <c/> inside each
        // comment must not be counted, or the case at the limit of 20 would come to 39.
        for (int i = 1; i < count; ++i) xml += "<e a='1'/><!-- <c/> --></e>";
        return xml + "</r>";
    };
    const struct {
        const char* name;
        std::string bytes;
        long line;
        xmlparse::MarkupExcess::Kind kind;
    } cases[] = {
        {"at the limit", CrowdedTag(20), 0, kNone},
        {"above it", CrowdedTag(21), 2, kAttributes},
        {"values holding = and >", CrowdedTag(20, "x=y>z"), 0, kNone},
        {"quotes of the other kind", "<r a='\"=' b=\"'=\"/>", 0, kNone},
        {"comment", "<r><!-- " + std::string(100, '=') + " --></r>", 0, kNone},
        {"UTF-16LE", Widened(CrowdedTag(21), 2, false), 2, kAttributes},
        {"UTF-16BE", Widened(CrowdedTag(21), 2, true), 2, kAttributes},
        {"UTF-32LE", Widened(CrowdedTag(21), 4, false), 2, kAttributes},
        {"UTF-16LE at the limit", Widened(CrowdedTag(20), 2, false), 0, kNone},
        {"EBCDIC",
         Ebcdic("<?xml version=\"1.0\" encoding=\"IBM037\"?>\n" + CrowdedTag(21).substr(22)), 2,
         kAttributes},
        {"elements at the limit", elements(20), 0, kNone},
        {"more elements", elements(21), 2, kElements},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same limit is passed for attributes and for elements, so the kind in the result has
        // to tell which of the two was exceeded.
        const xmlparse::MarkupExcess excess = xmlparse::FindMarkupExcess(c.bytes, kMax, kMax);
        EXPECT_EQ(c.line, excess.line);
        EXPECT_EQ(c.kind, excess.kind);
    }
}

// libxml2 compares each attribute with every one before it: 200,000 of them would take hours.
TEST(XmlDocument, StartTagWithTooManyAttributesIsRefused) {
    const std::string xml = CrowdedTag(200000);
    XmlResult result;
    EXPECT_FALSE(XmlDocument::Parse(xml, "crowded.xml", result));
    EXPECT_EQ(XmlStatus::ParseFailed, result.status);
    EXPECT_NE(
        std::string::npos,
        result.diagnostics.find("crowded.xml:2: error: a start tag with more than 1000 attributes"))
        << result.diagnostics;
    // One counter serves the three callbacks: zero afterwards shows that the refusal came before
    // the first part was handed over.
    struct : XmlPartsVisitor {
        void OnDocumentElementBegin(XmlNode) noexcept override { ++calls; }
        void OnDocumentElementChild(XmlNode) noexcept override { ++calls; }
        void OnDocumentElementEnd(XmlNode) noexcept override { ++calls; }
        int calls = 0;
    } visitor;
    XmlResult parts;
    EXPECT_FALSE(ParseXmlInParts(xml, "crowded.xml", visitor, parts));
    EXPECT_EQ(XmlStatus::ParseFailed, parts.status);
    EXPECT_EQ(0, visitor.calls);

    // The limit is inclusive: 1000 attributes on one tag still pass.
    EXPECT_TRUE(XmlDocument::Parse(CrowdedTag(1000), "full.xml", result)) << result.diagnostics;
}

// The check that builds nothing accepts and refuses what the parse that builds the tree does.
TEST(CheckXmlParses, AgreesWithTheParseThatBuildsTheTree) {
    // An undeclared entity is accepted where an external definition is named but not read, since
    // that definition might declare it. An undeclared prefix is a namespace error and does not
    // make the document ill-formed.
    const struct {
        const char* name;
        const char* bytes;
        XmlStatus status;
    } cases[] = {
        {"every kind of content",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE r><?pi x?><r a=\"1\"><!--c--><e>t&amp;<![CDATA[<]]>"
         "</e><?q y?></r><!--after-->",
         XmlStatus::Ok},
        {"entity of an unread external definition", "<!DOCTYPE r SYSTEM \"r.dtd\"><r>&e;</r>",
         XmlStatus::Ok},
        {"empty document element", "<r/>", XmlStatus::Ok},
        {"undeclared prefix", "<p:r/>", XmlStatus::Ok},
        {"mismatched end tag", "<r><a></r>", XmlStatus::ParseFailed},
        {"second document element", "<r/><s/>", XmlStatus::ParseFailed},
        {"declaration only", "<?xml version=\"1.0\"?>\n", XmlStatus::ParseFailed},
        {"no bytes", "", XmlStatus::ParseFailed},
        {"reference to a control character", "<r>&#1;</r>", XmlStatus::ParseFailed},
        {"entity declared", "<!DOCTYPE r [<!ENTITY e \"x\">]><r/>", XmlStatus::EntityDeclared},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlResult built;
        XmlDocument::Parse(c.bytes, "t.xml", built);
        EXPECT_EQ(c.status, built.status) << built.diagnostics;
        XmlResult checked;
        EXPECT_EQ(c.status == XmlStatus::Ok, CheckXmlParses(c.bytes, "t.xml", checked));
        EXPECT_EQ(c.status, checked.status) << checked.diagnostics;
        if (c.status == XmlStatus::ParseFailed) {
            EXPECT_NE(std::string::npos, checked.diagnostics.find("t.xml"));
        }
    }
}

TEST(XmlNode, SetTextEscapesMarkupCharacters) {
    XmlResult result;
    XmlDocument doc = XmlDocument::Parse("<r><v>old<i/></v></r>", "m.xml", result);
    ASSERT_TRUE(doc);
    XmlNode v = doc.DocumentElement().FirstChildElement();
    // This is the text node "old", the first of the two children that SetText is about to replace.
    XmlNode removedChild = v.FirstChild();
    // The argument is plain text, not markup: the & of &amp; is itself escaped and is saved as
    // &amp;amp;. Text() strips the blanks at both ends, while the saved file keeps them.
    ASSERT_TRUE(v.SetText(" a & b <c> &amp; \"d\" "));
    EXPECT_EQ("a & b <c> &amp; \"d\"", v.Text());
    EXPECT_FALSE(removedChild.Parent());  // detached, still a valid handle
    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<r><v> a &amp; b &lt;c&gt; &amp;amp; \"d\" </v></r>\n",
              out);
    XmlDocument again = XmlDocument::Parse(out, "again.xml", result);
    ASSERT_TRUE(again) << result.diagnostics;
    EXPECT_EQ("a & b <c> &amp; \"d\"", again.DocumentElement().Text());

    // Text XML cannot hold is refused and the element keeps its content.
    EXPECT_FALSE(v.SetText(std::string("a\0b", 3)));
    EXPECT_FALSE(v.SetText("\x01"));
    EXPECT_FALSE(v.SetText("\xFF\xFE"));
    EXPECT_EQ("a & b <c> &amp; \"d\"", v.Text());
    // Empty text leaves no child at all, not an empty text node.
    ASSERT_TRUE(v.SetText(""));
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
    // The document spells it TAG: names compare without regard to case, and SelectPath finds rec
    // as REC by the same rule.
    ASSERT_TRUE(tag.NameIs("ソフトメーカ用tag"));

    auto files = rec.SelectChildren("成果ファイル情報");
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(files, root.SelectPath("REC/成果ファイル情報"));
    // The vector is separate from the tree, so removing elements does not disturb the loop. A
    // removed element is detached but its handle stays valid, so the second request for files[0]
    // below can be refused in the ordinary way.
    for (auto it = files.rbegin(); it != files.rend(); ++it) EXPECT_TRUE(rec.RemoveChild(*it));
    EXPECT_TRUE(rec.SelectChildren("成果ファイル情報").empty());
    EXPECT_FALSE(rec.RemoveChild(files[0]));  // no longer a child

    XmlNode owner = rec.OwnerDocument();
    XmlNode added = owner.CreateElement("地籍調査成果情報");
    // A created element belongs to the document but has no place in it until it is inserted; here
    // it lands between rec and the tag.
    ASSERT_TRUE(root.InsertBefore(added, tag));
    // AppendChild returns the node it placed, or a null node when it refuses, so the result can be
    // both checked and used further.
    XmlNode name = added.AppendChild(owner.CreateElement("地籍調査成果名称"));
    ASSERT_TRUE(name.AppendChild(owner.CreateTextNode("測量標の設置状況写真 & 1")));
    ASSERT_TRUE(added.AppendChild(owner.CreateElement("副題")));
    EXPECT_FALSE(root.AppendChild(added)) << "already placed";
    EXPECT_FALSE(added.AppendChild(root)) << "an ancestor";
    EXPECT_FALSE(owner.CreateElement("bad name"));
    EXPECT_FALSE(owner.CreateElement(""));

    // Built and freed in one step each, as a large rewrite does.
    XmlNode x = rec.FirstChildElement();
    XmlNode made = rec.AppendNewElement("成果ファイル情報", "a < b");
    ASSERT_TRUE(made);
    ASSERT_TRUE(made.AppendNewElement("副題", ""));
    EXPECT_FALSE(made.AppendNewElement("bad name", "x"));
    EXPECT_FALSE(made.AppendNewElement("n", "\x01"));
    // made holds the text "a < b", then 副題, and nothing third.
    EXPECT_FALSE(made.FirstChild().NextSibling().NextSibling()) << "a refused one is not placed";
    EXPECT_FALSE(root.DeleteChild(made)) << "not a child of the root";
    // Unlike RemoveChild, this frees the node, so x must not be used from here on.
    ASSERT_TRUE(rec.DeleteChild(x));
    EXPECT_EQ("a < b", rec.Text());

    XmlNode unused = owner.CreateElement("unused");  // freed with the document
    ASSERT_TRUE(unused);
    XmlDocument other = XmlDocument::Create();
    // A node can be placed only in the document that made it.
    EXPECT_FALSE(root.AppendChild(other.CreateElement("foreign")));

    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ(
        "<?xml version=\"1.0\"?>\n<SURV_DATA><rec><成果ファイル情報>a &lt; b<副題/>"
        "</成果ファイル情報></rec><地籍調査成果情報><地籍調査成果名称>"
        "測量標の設置状況写真 &amp; 1</地籍調査成果名称><副題/></地籍調査成果情報>"
        "<ソフトメーカ用TAG/></SURV_DATA>\n",
        out);
}

TEST(XmlDocument, BlankTextBetweenMarkupIsDroppedOtherTextKept) {
    XmlResult result;
    // Blanks beside markup are dropped, as after <i/> in b, while " x " stays because it holds a
    // letter. The blanks in a stay because they are its whole content, and xml:space keeps those
    // in p.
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
