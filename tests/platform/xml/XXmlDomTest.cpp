/*
 * Tests the XML DOM: byte text is loaded from an in-memory QBuffer into a reference-counted
 * document, written back with GetXml, and its node tree is searched and edited. LoadInto fills a
 * document the caller already holds, so a test can inspect what a throwing load left behind. Load
 * makes a fresh document and sets the whitespace option before loading. ErrorOf turns an EXmlError
 * into its message, so expected failures and successes compare as plain strings. ChildNames walks
 * the sibling links, so it checks those links as well as the names.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <functional>

#include "platform/xml/XXml.h"
#include "platform/xml/XXmlDom.h"

namespace {

// The buffer lives only for this call, so LoadFromStream has to read everything it needs before
// returning.
void LoadInto(TXmlDDocument& document, const QByteArray& text) {
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    document.LoadFromStream(buffer);
}

// The whitespace option is set before LoadInto because whitespace-only text is dropped or kept
// while loading, not when writing.
TRef<TXmlDDocument> Load(const QByteArray& text, bool preserveWhiteSpace = false) {
    const TRef<TXmlDDocument> document = MakeRef<TXmlDDocument>();
    document->SetPreserveWhiteSpace(preserveWhiteSpace);
    LoadInto(*document, text);
    return document;
}

// The message of the error the call raises, or "(no error)".
QString ErrorOf(const std::function<void()>& call) {
    // Only EXmlError, and any type derived from it, is caught here; other exceptions leave the
    // call.
    try {
        call();
    } catch (const EXmlError& e) {
        return e.Message();
    }
    // This sentinel lets the case tables hold the expected message and the expected success in a
    // single column.
    return "(no error)";
}

QStringList ChildNames(const TXmlDNode* node) {
    QStringList names;
    // An element with no children gives an empty list.
    for (const TXmlDNode* child = node->FirstChild(); child; child = child->NextSibling())
        names << child->GetNodeName();
    return names;
}

// A reply of the company register, cut down to what the address book reads of it.
const char kRegisterReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!-- odpověď -->\n"
    "<are:Ares_odpovedi xmlns:are=\"http://example.invalid/are\" odpoved_datum_cas=\"2024-03-05T10:00:00\">\n"
    "  <are:Odpoved>\n"
    "    <are:Pocet_zaznamu>1</are:Pocet_zaznamu>\n"
    "    <are:Zaznam>\n"
    "      <are:Obchodni_firma>Stavební družstvo Žďár &amp; syn, s.r.o.</are:Obchodni_firma>\n"
    "      <are:ICO>27082440</are:ICO>\n"
    "      <are:Identifikace><are:Adresa_ARES>\n"
    "        <dtt:Nazev_obce>Čáslav</dtt:Nazev_obce>\n"
    "        <dtt:Nazev_ulice>Žitná</dtt:Nazev_ulice> <dtt:PSC>28601</dtt:PSC>\n"
    "      </are:Adresa_ARES></are:Identifikace>\n"
    "    </are:Zaznam>\n"
    "  </are:Odpoved>\n"
    "</are:Ares_odpovedi>\n";

}  // namespace

TEST(XXmlDom, FindsTheRegisterReplyByPrefixedNames) {
    // Loaded with the default, so the indentation text that holds line breaks is dropped.
    const TRef<TXmlDDocument> document = Load(kRegisterReply);
    TXmlDElement* root = document->DocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->QualifiedName(), "are:Ares_odpovedi");
    EXPECT_EQ(root->Prefix(), "are");
    EXPECT_EQ(root->LocalName(), "Ares_odpovedi");

    // FindChild matches the whole prefixed name, case included, and looks only at direct children,
    // as the next four checks show.
    TXmlDNode* answer = root->FindChild("are:Odpoved");
    ASSERT_TRUE(answer);
    // Without its prefix the name matches nothing, and a grandchild is no child.
    EXPECT_EQ(answer->FindChild("Pocet_zaznamu"), nullptr);
    EXPECT_EQ(answer->FindChild("are:pocet_zaznamu"), nullptr);
    EXPECT_EQ(root->FindChild("are:Pocet_zaznamu"), nullptr);
    ASSERT_TRUE(answer->FindChild("are:Pocet_zaznamu"));
    EXPECT_EQ(answer->FindChild("are:Pocet_zaznamu")->GetText(), "1");

    TXmlDNode* record = answer->FindChild("are:Zaznam");
    ASSERT_TRUE(record);
    // The &amp; in the stored text comes back decoded as a plain ampersand.
    EXPECT_EQ(record->FindChild("are:Obchodni_firma")->GetText(), "Stavební družstvo Žďár & syn, s.r.o.");
    TXmlDNode* address = record->FindChild("are:Identifikace")->FindChild("are:Adresa_ARES");
    ASSERT_TRUE(address);
    // The indentation between the address's elements is gone; a lone blank stays as text.
    EXPECT_EQ(ChildNames(address), (QStringList{"dtt:Nazev_obce", "dtt:Nazev_ulice", "#text", "dtt:PSC"}));
    EXPECT_EQ(address->FindChild("dtt:Nazev_obce")->GetText(), "Čáslav");
    // The XML declaration is a child node named "xml", and the comment before the root is a child
    // too; the line breaks between them are gone.
    EXPECT_EQ(ChildNames(document.get()), (QStringList{"xml", "#comment", "are:Ares_odpovedi"}));
}

TEST(XXmlDom, CzechTextSurvivesReadAndWrite) {
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><firma název=\"Kůň &amp; spol.\"><!-- úvod -->"
        "<obec>Čáslav – Ústí</obec><![CDATA[ďábelské ódy]]><prázdný/></firma>";
    const TRef<TXmlDDocument> document = Load(text);
    // The written bytes equal the input because it already uses double quotes, has no whitespace
    // to drop, and writes its empty element in self-closing form.
    EXPECT_EQ(document->GetXml().toUtf8(), text);
    TXmlDElement* firm = document->DocumentElement();
    EXPECT_EQ(firm->GetAttributeNode("název")->Value(), "Kůň & spol.");
    // GetText joins the text and CDATA content but leaves out the comment.
    EXPECT_EQ(firm->GetText(), "Čáslav – Ústíďábelské ódy");
}

TEST(XXmlDom, WhitespaceOnlyTextIsDroppedOnlyAroundALineBreak) {
    struct Case {
        QByteArray text;
        bool preserve;
        QString xml;
    };
    // Whitespace-only text holding a CR or LF is dropped, so "<a>\r</a>" is left with no children
    // and is written as "<a/>". Blanks and tabs with no line break stay. Text with any other
    // character stays whole, line breaks included. With preserve on, everything stays.
    const Case kCases[] = {
        {"<a>\r\n  <b/>\n\t</a>", false, "<a><b/></a>"},      {"<a>\r</a>", false, "<a/>"},
        {"<a> <b/>\t</a>", false, "<a> <b/>\t</a>"},          {"<a>\n x\n</a>", false, "<a>\n x\n</a>"},
        {"<a>\r\n  <b/>\n</a>", true, "<a>\r\n  <b/>\n</a>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        // The document returned by Load is held only until this statement ends, and GetXml runs
        // before that.
        EXPECT_EQ(Load(c.text, c.preserve)->GetXml(), c.xml);
    }
}

TEST(XXmlDom, EntitiesAreDecodedOnLoadingAndEscapedOnWriting) {
    const TRef<TXmlDDocument> document = Load("<a x=\"&amp;&lt;&quot;&#65;\">&amp;&apos;&gt;&#65;</a>");
    TXmlDElement* a = document->DocumentElement();
    // Only the predefined entities are decoded; the numeric reference &#65; is kept as the four
    // characters it was written with.
    EXPECT_EQ(a->GetAttributeNode("x")->Value(), "&<\"&#65;");
    EXPECT_EQ(a->GetText(), "&'>&#65;");
    // References other than the five predefined ones are text, so their ampersand is escaped.
    EXPECT_EQ(a->GetXml(), "<a x=\"&amp;&lt;&quot;&amp;#65;\">&amp;&apos;&gt;&amp;#65;</a>");
}

TEST(XXmlDom, WritesEveryKindOfNode) {
    struct Case {
        QByteArray text;
        QString xml;
    };
    // Single quotes are written back as double quotes. A repeated attribute leaves a single one
    // that holds the last value.
    const Case kCases[] = {
        {"<?xml version=\"1.0\"?><!--c--><r a=\"1\" b='2'><e/><f g=\"h\"/><![CDATA[<x>&]]><?p d?>t</r>",
         "<?xml version=\"1.0\"?><!--c--><r a=\"1\" b=\"2\"><e/><f g=\"h\"/><![CDATA[<x>&]]><?p d?>t</r>"},
        // The document type keeps its name only; its content is not modelled.
        {"<!DOCTYPE r [<!ENTITY e \"v\">]><r></r>", "<!DOCTYPE r []><r/>"},
        {"<r x=\"1\" x=\"2\"/>", "<r x=\"2\"/>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(Load(c.text)->GetXml(), c.xml);
    }
}

TEST(XXmlDom, TextOfANodeIgnoresCommentsAndInstructions) {
    // The document's text equals its root's. Instructions and comments inside nested elements are
    // skipped as well.
    const TRef<TXmlDDocument> document = Load("<a>x<!--c-->y<b>z<?p q?></b><![CDATA[w]]></a>");
    EXPECT_EQ(document->DocumentElement()->GetText(), "xyzw");
    EXPECT_EQ(document->GetText(), "xyzw");
    // The comment itself is the root's second child, and its own GetText gives its content.
    EXPECT_EQ(document->DocumentElement()->FirstChild()->NextSibling()->GetText(), "c");
}

TEST(XXmlDom, TruncatedInputLoadsWhatItHolds) {
    struct Case {
        QByteArray text;
        QString xml;
    };
    // At the end of the input, open elements are closed. The second case also drops the line-break
    // text. An unfinished start tag keeps its completed attribute. Empty input gives an empty
    // document and no error.
    const Case kCases[] = {
        {"<a><b x=\"1\">te", "<a><b x=\"1\">te</b></a>"},
        {"<a>\n<b>\n", "<a><b/></a>"},
        {"<a x=\"1\" ", "<a x=\"1\"/>"},
        {"", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        QString xml;
        // GetXml runs inside the lambda, so an error from loading or from writing is caught too;
        // xml stays empty if one is thrown.
        EXPECT_EQ(ErrorOf([&] { xml = Load(c.text)->GetXml(); }), "(no error)");
        EXPECT_EQ(xml, c.xml);
    }
}

TEST(XXmlDom, LoadErrorsKeepWhatWasLoadedBeforeThem) {
    struct Case {
        QByteArray text;
        QString message;
        QString loaded;
    };
    // In each case the document keeps what was built before the fault. A CDATA section at document
    // level fails before anything loads. A DOCTYPE inside an element gets the same message as the
    // insertion rules. A tag missing its ">" is left out while its earlier sibling stays. A
    // mismatched closing tag keeps the element and its text.
    const Case kCases[] = {
        {"<![CDATA[x]]><a/>", "XML: неправильная конструкция в XML-документе", ""},
        {"<a><b/><!DOCTYPE d></a>", "XML: узел \"element\" не может содержать подузел \"documenttype\"",
         "<a><b/></a>"},
        {"<a><b/><c", "Ошибка в XML-документе: ожидается \">\" для открывающего тэга элемента",
         "<a><b/></a>"},
        {"<a>x</b>", "Ошибка в XML-документе: несоответствие имени закрывающего тэга имени открывающему",
         "<a>x</a>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text.toStdString());
        // A fresh document for each case means the expected output shows only what this load left.
        const TRef<TXmlDDocument> document = MakeRef<TXmlDDocument>();
        EXPECT_EQ(ErrorOf([&] { LoadInto(*document, c.text); }), c.message);
        EXPECT_EQ(document->GetXml(), c.loaded);
    }
}

TEST(XXmlDom, ReaderErrorsKeepTheirClass) {
    const TRef<TXmlDDocument> document = MakeRef<TXmlDDocument>();
    // EXPECT_THROW passes only if the error still reaches the caller as EXmlReader or a type
    // derived from it.
    EXPECT_THROW(LoadInto(*document, "<a x>"), EXmlReader);
}

TEST(XXmlDom, LoadingReplacesTheChildren) {
    const TRef<TXmlDDocument> document = Load("<old/>");
    // This reference keeps the old element alive after the second load unlinks it.
    const TRef<TXmlDNode> old = document->FirstChild();
    LoadInto(*document, "<new/>");
    EXPECT_EQ(document->GetXml(), "<new/>");
    // The old element lives on for whoever held it, no longer linked to the document.
    EXPECT_EQ(old->ParentNode(), nullptr);
    EXPECT_EQ(old->GetXml(), "<old/>");
}

TEST(XXmlDom, DeepNestingEndsInACleanError) {
    const int kDepth = 100000;
    const QByteArray deep = QByteArray("<a>").repeated(kDepth) + QByteArray("</a>").repeated(kDepth);
    const TRef<TXmlDDocument> document = MakeRef<TXmlDDocument>();
    // 100000 levels go past kMaxLoadDepth, and the load ends with an error message.
    EXPECT_EQ(ErrorOf([&] { LoadInto(*document, deep); }), "XML: слишком глубокая вложенность элементов");

    // Nesting to the exact limit is accepted. For a limit of 3, the text built below is
    // <a><a><a/></a></a>: two opening tags plus the innermost element make three levels.
    const int kAllowed = TXmlDNode::kMaxLoadDepth;
    const QByteArray allowed =
        QByteArray("<a>").repeated(kAllowed - 1) + "<a/>" + QByteArray("</a>").repeated(kAllowed - 1);
    // The same document that failed above loads this text, and the new children replace what the
    // failed load left.
    LoadInto(*document, allowed);
    EXPECT_EQ(document->GetXml().toUtf8(), allowed);
}

TEST(XXmlDom, AppendingMovesANodeFromItsOldParent) {
    const TRef<TXmlDElement> a = MakeRef<TXmlDElement>("a");
    const TRef<TXmlDElement> b = MakeRef<TXmlDElement>("b");
    auto append = [&](const QString& name) {
        // The child's reference ends with the lambda, so the returned raw pointer stays valid only
        // while a holds the node.
        const TRef<TXmlDElement> child = MakeRef<TXmlDElement>(name);
        a->AppendChild(child.get());
        return static_cast<TXmlDNode*>(child.get());
    };
    TXmlDNode* c = append("c");
    TXmlDNode* d = append("d");
    TXmlDNode* e = append("e");

    // AppendChild returns the index of the node in its new parent. Moving d unlinks it from a, and
    // c and e are joined directly.
    EXPECT_EQ(b->AppendChild(d), 0);
    EXPECT_EQ(ChildNames(a.get()), (QStringList{"c", "e"}));
    EXPECT_EQ(ChildNames(b.get()), QStringList{"d"});
    EXPECT_EQ(c->NextSibling(), e);
    EXPECT_EQ(e->PreviousSibling(), c);
    EXPECT_EQ(d->ParentNode(), b.get());
    EXPECT_EQ(d->PreviousSibling(), nullptr);
    EXPECT_EQ(d->NextSibling(), nullptr);
    // A count of 1 means the move left no extra reference: only b holds d.
    EXPECT_EQ(d->RefCount(), 1);

    // Within one parent: the index counts after the node has left its old place.
    EXPECT_EQ(a->InsertChild(e, 0), 0);
    EXPECT_EQ(ChildNames(a.get()), (QStringList{"e", "c"}));
    // In [e, c], e first leaves its place, which leaves [c], and is then appended at index 1.
    EXPECT_EQ(a->AppendChild(e), 1);
    EXPECT_EQ(ChildNames(a.get()), (QStringList{"c", "e"}));
    // d moves from b into a at index 1, so [c, e] becomes [c, d, e] and b is left empty.
    EXPECT_EQ(a->InsertChild(d, 1), 1);
    EXPECT_EQ(ChildNames(a.get()), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(d->PreviousSibling(), c);
    EXPECT_EQ(d->NextSibling(), e);
    EXPECT_FALSE(b->HasChildNodes());
    EXPECT_EQ(a->FirstChild(), c);
    EXPECT_EQ(a->LastChild(), e);
}

TEST(XXmlDom, InsertionRules) {
    using Make = std::function<TRef<TXmlDNode>()>;
    const Make element = [] { return MakeRef<TXmlDElement>("e"); };
    const Make attribute = [] { return MakeRef<TXmlDAttribute>("a", "v"); };
    const Make text = [] { return MakeRef<TXmlDText>("t"); };
    const Make cdata = [] { return MakeRef<TXmlDCDATASection>("c"); };
    const Make comment = [] { return MakeRef<TXmlDComment>("c"); };
    const Make instruction = [] { return MakeRef<TXmlDProcessingInstruction>("p", "d"); };
    const Make doctype = [] { return MakeRef<TXmlDDocumentType>("d"); };
    const Make document = [] { return MakeRef<TXmlDDocument>(); };
    struct Case {
        Make parent;
        Make child;
        QString message;
    };
    // A document takes element, doctype, comment and instruction children but no text or CDATA. A
    // doctype in this table accepts both an attribute and a document. Leaf kinds refuse any child.
    const Case kCases[] = {
        {element, element, "(no error)"},
        {element, text, "(no error)"},
        {element, cdata, "(no error)"},
        {element, comment, "(no error)"},
        {element, instruction, "(no error)"},
        {element, doctype, "XML: узел \"element\" не может содержать подузел \"documenttype\""},
        {element, attribute, "XML: узел \"element\" не может содержать подузел \"attribute\""},
        {element, document, "XML: узел \"element\" не может содержать подузел \"document\""},
        {document, element, "(no error)"},
        {document, doctype, "(no error)"},
        {document, comment, "(no error)"},
        {document, instruction, "(no error)"},
        {document, text, "XML: узел \"document\" не может содержать подузел \"text\""},
        {document, cdata, "XML: узел \"document\" не может содержать подузел \"cdatasection\""},
        {doctype, attribute, "(no error)"},
        {doctype, document, "(no error)"},
        {text, element, "XML: узел \"text\" не может содержать подузлы"},
        {cdata, text, "XML: узел \"cdatasection\" не может содержать подузлы"},
        {comment, text, "XML: узел \"comment\" не может содержать подузлы"},
        {instruction, text, "XML: узел \"processinginstruction\" не может содержать подузлы"},
        {attribute, text, "XML: узел \"attribute\" не может содержать подузлы"},
    };
    for (const Case& c : kCases) {
        const TRef<TXmlDNode> parent = c.parent();
        const TRef<TXmlDNode> child = c.child();
        SCOPED_TRACE((parent->NodeTypeName() + " <- " + child->NodeTypeName()).toStdString());
        EXPECT_EQ(ErrorOf([&] { parent->AppendChild(child.get()); }), c.message);
        // A refused insertion leaves the parent without children, so a failed AppendChild adds
        // nothing.
        EXPECT_EQ(parent->HasChildNodes(), c.message == "(no error)");
    }
}

TEST(XXmlDom, NodeListsGuardTheirLinks) {
    const TRef<TXmlDElement> a = MakeRef<TXmlDElement>("a");
    const TRef<TXmlDElement> b = MakeRef<TXmlDElement>("b");
    a->AppendChild(b.get());
    // b already sits in a's child list, so inserting it into that list again is an error.
    EXPECT_EQ(ErrorOf([&] { a->ChildNodes()->Insert(b.get(), -1); }),
              "XML: Нельзя добавлять узел в два списка");

    // An attribute belongs to its element without being one of its children.
    a->SetAttribute("x", "1");
    const TRef<TXmlDDocumentType> doctype = MakeRef<TXmlDDocumentType>("d");
    // The attribute is linked to a but is not one of its children, so moving it fails with "not
    // found" when it is removed from a's children.
    EXPECT_EQ(ErrorOf([&] { doctype->AppendChild(a->GetAttributeNode("x")); }),
              "XML: Не найден подузел для удаления");

    // A node inside itself could never be freed or written out.
    const QString intoItself = "XML: узел не может быть вставлен в самого себя или в свой подузел";
    // Appending a to itself or to its own child b is refused, and b stays where it was.
    EXPECT_EQ(ErrorOf([&] { a->AppendChild(a.get()); }), intoItself);
    EXPECT_EQ(ErrorOf([&] { b->AppendChild(a.get()); }), intoItself);
    EXPECT_EQ(b->ParentNode(), a.get());
    // The list holds only b, so index 5 is out of bounds; the text node is freed when its
    // reference ends with the statement.
    EXPECT_EQ(ErrorOf([&] { a->InsertChild(MakeRef<TXmlDText>("t").get(), 5); }),
              "List index out of bounds (5)");
    EXPECT_EQ(ChildNames(a.get()), QStringList{"b"});
}

TEST(XXmlDom, ValueAndTextOfEachKind) {
    const QString kValue = "XML: Нельзя изменять значение узла ";
    const QString kText = "XML: Нельзя изменять текст узла ";
    const TRef<TXmlDDocument> document = MakeRef<TXmlDDocument>();
    const TRef<TXmlDDocumentType> doctype = MakeRef<TXmlDDocumentType>("d");
    const TRef<TXmlDElement> element = MakeRef<TXmlDElement>("e");
    // An element refuses a new node value, but its text can be set, as shown below.
    EXPECT_EQ(ErrorOf([&] { element->SetNodeValue("v"); }), kValue + "\"element\"");
    EXPECT_EQ(ErrorOf([&] { document->SetNodeValue("v"); }), kValue + "\"document\"");
    EXPECT_EQ(ErrorOf([&] { document->SetText("v"); }), kText + "\"document\"");
    EXPECT_EQ(ErrorOf([&] { doctype->SetNodeValue("v"); }), kValue + "\"documenttype\"");
    EXPECT_EQ(ErrorOf([&] { doctype->SetText("v"); }), kText + "\"documenttype\"");

    element->AppendChild(MakeRef<TXmlDElement>("x").get());
    element->AppendChild(MakeRef<TXmlDComment>("c").get());
    // SetText on an element replaces all of its children, here x and the comment, with one text
    // node that is escaped when written.
    element->SetText("a<b");
    EXPECT_EQ(element->GetXml(), "<e>a&lt;b</e>");
    EXPECT_EQ(element->GetNodeValue(), "");

    element->SetAttribute("k", "1");
    // Setting an attribute name that already exists replaces its value, so only one attribute
    // remains.
    element->SetAttribute("k", "\"2\"");
    EXPECT_EQ(element->Attributes()->Count(), 1);
    TXmlDAttribute* attribute = element->GetAttributeNode("k");
    EXPECT_EQ(attribute->ParentNode(), element.get());
    // The quotes inside the value are written as &quot;.
    EXPECT_EQ(attribute->GetXml(), "k=\"&quot;2&quot;\"");
    attribute->SetText("3");
    EXPECT_EQ(attribute->GetNodeValue(), "3");
    // Attribute lookup is case-sensitive.
    EXPECT_EQ(element->GetAttributeNode("K"), nullptr);

    const TRef<TXmlDProcessingInstruction> instruction = MakeRef<TXmlDProcessingInstruction>("p", "d");
    // The node value of an instruction is the data after its target, and its name is the target.
    instruction->SetNodeValue("e");
    EXPECT_EQ(instruction->GetXml(), "<?p e?>");
    EXPECT_EQ(instruction->GetNodeName(), "p");

    const QStringList names = {document->GetNodeName(), MakeRef<TXmlDText>("")->GetNodeName(),
                               MakeRef<TXmlDCDATASection>("")->GetNodeName(),
                               MakeRef<TXmlDComment>("")->GetNodeName(), doctype->GetNodeName()};
    EXPECT_EQ(names, (QStringList{"#document", "#text", "#cdata-section", "#comment", "d"}));
}

TEST(XXmlDom, ClonesAreShallow) {
    // A cloned element keeps neither its attributes nor its children, and it has no parent.
    const TRef<TXmlDDocument> document = Load("<a x=\"1\"><b/>t</a>", true);
    const TRef<TXmlDNode> element = document->DocumentElement()->CloneNode();
    EXPECT_EQ(element->GetXml(), "<a/>");
    EXPECT_EQ(element->ParentNode(), nullptr);

    const TRef<TXmlDNode> documentClone = document->CloneNode();
    EXPECT_FALSE(documentClone->HasChildNodes());
    // A cloned document has no children but keeps the whitespace option.
    EXPECT_TRUE(static_cast<TXmlDDocument*>(documentClone.get())->PreserveWhiteSpace());

    // Each value holds a character that needs attention when written, so equal output shows the
    // clone copied it exactly.
    const TRef<TXmlDNode> kNodes[] = {
        MakeRef<TXmlDAttribute>("n", "v&"), MakeRef<TXmlDText>("t<"),
        MakeRef<TXmlDCDATASection>("c]"),   MakeRef<TXmlDComment>("m-"),
        MakeRef<TXmlDDocumentType>("d"),    MakeRef<TXmlDProcessingInstruction>("p", "q"),
    };
    for (const TRef<TXmlDNode>& node : kNodes) {
        const TRef<TXmlDNode> clone = node->CloneNode();
        SCOPED_TRACE(node->NodeTypeName().toStdString());
        EXPECT_NE(clone.get(), node.get());
        EXPECT_EQ(clone->NodeType(), node->NodeType());
        EXPECT_EQ(clone->GetXml(), node->GetXml());
    }
}

TEST(XXmlDom, ANodeHeldElsewhereOutlivesItsDocument) {
    TRef<TXmlDDocument> document = Load("<a><b>t</b><c/></a>");
    const TRef<TXmlDNode> b = document->DocumentElement()->FirstChild();
    const TRef<TXmlDNodeList> list = document->DocumentElement()->ChildNodes();
    // This drops the only reference to the document.
    document.Reset();
    // b outlives the document, unlinked from parent and siblings, and keeps its own subtree.
    EXPECT_EQ(b->ParentNode(), nullptr);
    EXPECT_EQ(b->NextSibling(), nullptr);
    EXPECT_EQ(b->GetXml(), "<b>t</b>");
    // The child list held apart from the document is emptied and loses its owner.
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(list->Owner(), nullptr);
}
