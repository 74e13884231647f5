// Hostile documents, and the editing and saving of the DOM layer.
#include <gtest/gtest.h>

#include <string>

#include "TempFolder.h"
#include "core/xml/XmlDom.h"

namespace orvo {
namespace {

TEST(XmlDocument, EntityDeclarationsAreRefusedAndNothingExternalIsRead) {
    test::TempFolder dir;
    const std::string secretPath = dir / "secret.txt";
    test::WriteFile(secretPath, "SECRET");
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
    test::WriteFile(dtdPath, "<!ENTITY e \"SECRET\"><!ATTLIST r a CDATA \"SECRET\">");
    XmlResult result;
    XmlDocument doc =
        XmlDocument::Parse("<!DOCTYPE r SYSTEM \"" + dtdPath + "\"><r>x&e;y</r>", "r.xml", result);
    ASSERT_TRUE(doc) << result.diagnostics;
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
    XmlNode removedChild = v.FirstChild();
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
    ASSERT_TRUE(tag.NameIs("ソフトメーカ用tag"));

    auto files = rec.SelectChildren("成果ファイル情報");
    ASSERT_EQ(2u, files.size());
    EXPECT_EQ(files, root.SelectPath("REC/成果ファイル情報"));
    for (auto it = files.rbegin(); it != files.rend(); ++it) EXPECT_TRUE(rec.RemoveChild(*it));
    EXPECT_TRUE(rec.SelectChildren("成果ファイル情報").empty());
    EXPECT_FALSE(rec.RemoveChild(files[0]));  // no longer a child

    XmlNode owner = rec.OwnerDocument();
    XmlNode added = owner.CreateElement("地籍調査成果情報");
    ASSERT_TRUE(root.InsertBefore(added, tag));
    XmlNode name = added.AppendChild(owner.CreateElement("地籍調査成果名称"));
    ASSERT_TRUE(name.AppendChild(owner.CreateTextNode("測量標の設置状況写真 & 1")));
    ASSERT_TRUE(added.AppendChild(owner.CreateElement("副題")));
    EXPECT_FALSE(root.AppendChild(added)) << "already placed";
    EXPECT_FALSE(added.AppendChild(root)) << "an ancestor";
    EXPECT_FALSE(owner.CreateElement("bad name"));
    EXPECT_FALSE(owner.CreateElement(""));

    XmlNode unused = owner.CreateElement("unused");  // freed with the document
    ASSERT_TRUE(unused);
    XmlDocument other = XmlDocument::Create();
    EXPECT_FALSE(root.AppendChild(other.CreateElement("foreign")));

    std::string out;
    ASSERT_TRUE(doc.Serialize(out, result));
    EXPECT_EQ(
        "<?xml version=\"1.0\"?>\n<SURV_DATA><rec><x/></rec><地籍調査成果情報><地籍調査成果名称>"
        "測量標の設置状況写真 &amp; 1</地籍調査成果名称><副題/></地籍調査成果情報>"
        "<ソフトメーカ用TAG/></SURV_DATA>\n",
        out);
}

TEST(XmlDocument, BlankTextBetweenMarkupIsDroppedOtherTextKept) {
    XmlResult result;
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
