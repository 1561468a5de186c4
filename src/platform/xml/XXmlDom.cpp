/*
 * Keeps an XML document as a tree of counted-reference nodes and converts it to and from text.
 * Each node has an owning child list and an owning attribute map; these lists set the node's raw
 * parent and sibling pointers when a node goes in and clear them when it comes out. InsertChild
 * checks type rules and cycles, then moves a node out of its old parent's list and into the new
 * one. LoadFromStream builds a tree from TXmlReader tokens, keeping its own stack of open
 * elements, and GetXml writes each node and its children back as text. Every failure throws
 * EXmlError with one of the messages below.
 */
#include "platform/xml/XXmlDom.h"

#include <QIODevice>
#include <vector>

#include "platform/xml/XXml.h"

namespace {

// InsertChild, RefuseValue and RefuseText join these messages with node type names that Quoted
// wraps, which is why kNodePrefix ends with a space and kCannotContain starts with one.
const QString kCannotSetValue = QStringLiteral("XML: Нельзя изменять значение узла ");
const QString kCannotSetText = QStringLiteral("XML: Нельзя изменять текст узла ");
const QString kNodePrefix = QStringLiteral("XML: узел ");
const QString kCannotContain = QStringLiteral(" не может содержать подузел ");
const QString kCannotContainAny = QStringLiteral(" не может содержать подузлы");
const QString kChildNotFound = QStringLiteral("XML: Не найден подузел для удаления");
const QString kTwoLists = QStringLiteral("XML: Нельзя добавлять узел в два списка");
const QString kBadConstruct = QStringLiteral("XML: неправильная конструкция в XML-документе");
const QString kTagNamesDiffer = QStringLiteral("XML: Имена открывающего и закрывающего тэгов не совпадают");
const QString kIntoItself =
    QStringLiteral("XML: узел не может быть вставлен в самого себя или в свой подузел");
const QString kTooDeep = QStringLiteral("XML: слишком глубокая вложенность элементов");

// Adds the quotes and nothing else; attribute values are escaped by XmlEscapeText before they get
// here.
QString Quoted(const QString& text) { return u'"' + text + u'"'; }

// Only blanks and control characters count, as the indentation of a file is made of nothing else.
bool IsBlankText(const QString& text) {
    // Code 32 is the space, so "\n  \t" counts as blank and "\n a" does not; an empty text also
    // counts as blank.
    for (const QChar ch : text)
        if (ch.unicode() > 32) return false;
    return true;
}

}  // namespace

// ---- TXmlDNodeList ----

TXmlDNodeList::TXmlDNodeList(TXmlDNode* owner, bool owning) : owner_(owner), owning_(owning) {}

// Clear goes through Remove, so an owning list resets the links of each node it still holds before
// it lets go of it.
TXmlDNodeList::~TXmlDNodeList() { Clear(); }

// An owning list takes only a node with no parent, which is why InsertChild detaches the node
// first. The index must lie between 0 and Count(). Example: inserting C at 1 into [A,B] gives
// [A,C,B], with C between A and B and both neighbours pointing at C.
int TXmlDNodeList::Insert(TXmlDNode* node, int index) {
    if (owning_ && node->parent_) throw EXmlError(kTwoLists);
    if (index == -1) index = Count();
    nodes_.Insert(index, node);
    if (owning_) {
        node->parent_ = owner_;
        node->previousSibling_ = index > 0 ? nodes_.Item(index - 1) : nullptr;
        node->nextSibling_ = index + 1 < Count() ? nodes_.Item(index + 1) : nullptr;
        if (node->previousSibling_) node->previousSibling_->nextSibling_ = node;
        if (node->nextSibling_) node->nextSibling_->previousSibling_ = node;
    }
    return index;
}

// Example: removing B from [A,B,C] points A and C at each other and clears all three of B's links,
// so a B that is still held elsewhere refers to nothing here.
void TXmlDNodeList::Remove(int index) {
    TXmlDNode* node = nodes_.Item(index);
    // A list that does not own its nodes has no say in their links: they belong to the list that
    // does.
    if (owning_) {
        if (node->previousSibling_) node->previousSibling_->nextSibling_ = node->nextSibling_;
        if (node->nextSibling_) node->nextSibling_->previousSibling_ = node->previousSibling_;
        node->parent_ = nullptr;
        node->previousSibling_ = nullptr;
        node->nextSibling_ = nullptr;
    }
    nodes_.Delete(index);
}

// Through Remove, so that a node someone still holds is left without links to this list's owner.
void TXmlDNodeList::Clear() {
    while (Count() > 0) Remove(Count() - 1);
}

// The owner pointer is cleared after the nodes are gone, so a list that someone still holds ends
// up empty and with no owner.
void TXmlDNodeList::Orphan() {
    Clear();
    owner_ = nullptr;
}

// The match is exact and case-sensitive and the first one wins; index gets -1 on a miss and may be
// null.
TXmlDNode* TXmlDNamedNodeMap::FindByName(const QString& name, int* index) const {
    for (int i = 0; i < Count(); ++i) {
        if (Item(i)->QualifiedName() == name) {
            if (index) *index = i;
            return Item(i);
        }
    }
    if (index) *index = -1;
    return nullptr;
}

// ---- TXmlDNode ----

TXmlDNode::TXmlDNode(TXmlDNodeType nodeType)
    : nodeType_(nodeType),
      childNodes_(new TXmlDNodeList(this, true)),
      attributes_(new TXmlDNamedNodeMap(this, true)) {}

TXmlDNode::~TXmlDNode() {
    // The lists may be held elsewhere and outlive this node; neither they nor the nodes in them
    // may point back at it.
    childNodes_->Orphan();
    attributes_->Orphan();
}

// GetNodeName is pure virtual here, so each concrete constructor calls this from its own body. The
// name is split at the first colon: "a:b:c" gives prefix "a" and local name "b:c", and "x" gives
// an empty prefix and local name "x".
void TXmlDNode::UpdateQualifiedName() {
    qualifiedName_ = GetNodeName();
    const qsizetype colon = qualifiedName_.indexOf(u':');
    prefix_ = colon < 0 ? QString() : qualifiedName_.left(colon);
    localName_ = colon < 0 ? qualifiedName_ : qualifiedName_.mid(colon + 1);
}

// The table is indexed by the enum value, so its order must follow TXmlDNodeType; for example
// ntComment, which is 7, gives "comment".
QString TXmlDNode::NodeTypeName() const {
    static const char* const kNames[] = {
        "element",
        "attribute",
        "text",
        "cdatasection",
        "entityreference",
        "entity",
        "processinginstruction",
        "comment",
        "document",
        "documenttype",
        "documentfragment",
        "notation",
    };
    return QString::fromLatin1(kNames[nodeType_]);
}

TXmlDNode* TXmlDNode::FirstChild() const { return HasChildNodes() ? childNodes_->Item(0) : nullptr; }

TXmlDNode* TXmlDNode::LastChild() const {
    return HasChildNodes() ? childNodes_->Item(childNodes_->Count() - 1) : nullptr;
}

// Elements add their own children's text through GetText, so the text is gathered from the whole
// subtree while comments and processing instructions are skipped; <a>x<!--c--><b>y</b></a> gives
// "xy".
QString TXmlDNode::ChildrenText() const {
    QString text;
    for (int i = 0; i < childNodes_->Count(); ++i) {
        const TXmlDNode* child = childNodes_->Item(i);
        const TXmlDNodeType type = child->NodeType();
        if (type == ntElement || type == ntText || type == ntCDATASection) text += child->GetText();
    }
    return text;
}

QString TXmlDNode::ChildrenXml() const {
    QString xml;
    for (int i = 0; i < childNodes_->Count(); ++i) xml += childNodes_->Item(i)->GetXml();
    return xml;
}

// For an element this throws kCannotSetValue followed by "element" in quotes.
void TXmlDNode::RefuseValue() const { throw EXmlError(kCannotSetValue + Quoted(NodeTypeName())); }

void TXmlDNode::RefuseText() const { throw EXmlError(kCannotSetText + Quoted(NodeTypeName())); }

// The leaf types are refused in InsertChild before this runs, so the true answer of the default
// branch only applies to the remaining container types.
bool TXmlDNode::Accepts(const TXmlDNode* child) const {
    const TXmlDNodeType type = child->NodeType();
    switch (nodeType_) {
        case ntElement:
            return type == ntElement || type == ntText || type == ntCDATASection ||
                   type == ntProcessingInstruction || type == ntComment;
        case ntDocument:
            return type == ntElement || type == ntProcessingInstruction || type == ntComment ||
                   type == ntDocumentType;
        default:
            return true;
    }
}

// If the node is moved within the same parent, the index applies to the list after the node has
// been taken out. Example: with children [A,B,C], InsertChild(A, 2) first gives [B,C] and then
// [B,C,A]. An attribute's parent keeps it in its attribute map and not in its child list, so
// moving one fails with kChildNotFound.
int TXmlDNode::InsertChild(TXmlDNode* node, int index) {
    if (!node) throw EXmlError(kChildNotFound);
    switch (nodeType_) {
        case ntAttribute:
        case ntText:
        case ntCDATASection:
        case ntComment:
        case ntProcessingInstruction:
            throw EXmlError(kNodePrefix + Quoted(NodeTypeName()) + kCannotContainAny);
        default:
            break;
    }
    if (!Accepts(node))
        throw EXmlError(kNodePrefix + Quoted(NodeTypeName()) + kCannotContain + Quoted(node->NodeTypeName()));
    // A node inside itself would own itself: it could never be freed and writing it out would
    // never end.
    for (const TXmlDNode* up = this; up; up = up->parent_)
        if (up == node) throw EXmlError(kIntoItself);

    // The old parent's list may hold the only reference.
    const TRef<TXmlDNode> hold(node);
    if (TXmlDNode* parent = node->parent_) {
        const int at = parent->childNodes_->IndexOf(node);
        if (at < 0) throw EXmlError(kChildNotFound);
        parent->childNodes_->Remove(at);
    }
    return childNodes_->Insert(node, index);
}

// Only direct children are searched, with the same exact name match as FindByName; null means no
// child has that name.
TXmlDNode* TXmlDNode::FindChild(const QString& name) const {
    for (int i = 0; i < childNodes_->Count(); ++i)
        if (childNodes_->Item(i)->QualifiedName() == name) return childNodes_->Item(i);
    return nullptr;
}

void TXmlDNode::ClearChildren() { childNodes_->Clear(); }

void TXmlDNode::ClearAttributes() { attributes_->Clear(); }

// The old content is cleared before reading starts, so if an error is thrown, the children loaded
// up to that point stay in place.
void TXmlDNode::LoadFromStream(QIODevice& stream) {
    ClearChildren();
    ClearAttributes();
    // Only a document carries the whitespace flag, so any other node always drops indentation.
    const auto* document = nodeType_ == ntDocument ? static_cast<const TXmlDDocument*>(this) : nullptr;
    const bool preserveWhiteSpace = document && document->PreserveWhiteSpace();

    TXmlReader reader;
    reader.Open(&stream, false);
    // This reads the first token; the loop reads each next token at its end.
    reader.Read();
    // The open elements, innermost last; kept here rather than on the call stack, so that a deeply
    // nested text meets a clean error instead of a stack overflow.
    std::vector<TXmlDElement*> open;
    while (!reader.Eof()) {
        // Tokens that come before the first start tag, or after the last end tag, go to this node
        // itself.
        TXmlDNode* parent = open.empty() ? this : open.back();
        const TXmlTokenKind kind = reader.TokenKind();
        switch (kind) {
            case xtProcessingInstruction:
                // The temporary reference lasts until the end of the statement, and by then the
                // child list holds its own reference.
                parent->AppendChild(MakeRef<TXmlDProcessingInstruction>(reader.Name(), reader.Value()).get());
                break;
            case xtDocumentType:
                // Accepts still applies here, so a doctype met inside an element throws
                // kCannotContain.
                parent->AppendChild(MakeRef<TXmlDDocumentType>(reader.Name()).get());
                break;
            case xtComment:
                parent->AppendChild(MakeRef<TXmlDComment>(reader.Value()).get());
                break;
            case xtStartTag: {
                // The check happens before the push, so at most 1000 elements are open; the 1001st
                // start tag throws.
                if (static_cast<int>(open.size()) >= kMaxLoadDepth) throw EXmlError(kTooDeep);
                const TRef<TXmlDElement> element = MakeRef<TXmlDElement>(reader.Name());
                parent->AppendChild(element.get());
                // The raw pointer on the stack stays valid because the parent's list keeps the
                // element for as long as this tree lives.
                open.push_back(element.get());
                break;
            }
            case xtCData:
                if (open.empty()) throw EXmlError(kBadConstruct);
                parent->AppendChild(MakeRef<TXmlDCDATASection>(reader.Value()).get());
                break;
            case xtAttribute:
                if (open.empty()) throw EXmlError(kBadConstruct);
                // A repeated attribute name overwrites the earlier value, so the last value wins.
                open.back()->SetAttribute(reader.Name(), XmlUnescapeText(reader.Value()));
                break;
            case xtText: {
                // Text outside every element is refused before the indentation test, so blank text
                // there is refused too.
                if (open.empty()) throw EXmlError(kBadConstruct);
                const QString& value = reader.Value();
                // When whitespace is not preserved, "\n    " is dropped, while "  " (no line
                // break) and "\n x" are kept as text nodes.
                const bool indentation = !preserveWhiteSpace &&
                                         (value.contains(u'\r') || value.contains(u'\n')) &&
                                         IsBlankText(value);
                if (!indentation) parent->AppendChild(MakeRef<TXmlDText>(XmlUnescapeText(value)).get());
                break;
            }
            case xtEndTag:
                if (open.empty()) throw EXmlError(kBadConstruct);
                // Tag names must match exactly, prefix included.
                if (reader.Name() != open.back()->Name()) throw EXmlError(kTagNamesDiffer);
                open.pop_back();
                break;
            default:
                throw EXmlError(kBadConstruct);
        }
        reader.Read();
    }
}

// ---- Elements and attributes ----

TXmlDElement::TXmlDElement(const QString& name) : TXmlDNode(ntElement), name_(name) { UpdateQualifiedName(); }

// A new attribute goes at the end of the map; an existing one keeps its place and only gets the
// new value.
void TXmlDElement::SetAttribute(const QString& name, const QString& value) {
    TXmlDNode* attribute = Attributes()->FindByName(name);
    if (!attribute) {
        const TRef<TXmlDAttribute> created = MakeRef<TXmlDAttribute>(name, QString());
        Attributes()->Insert(created.get(), -1);
        attribute = created.get();
    }
    attribute->SetNodeValue(value);
}

TXmlDAttribute* TXmlDElement::GetAttributeNode(const QString& name) const {
    // The cast does not check the node type; a miss gives null.
    return static_cast<TXmlDAttribute*>(Attributes()->FindByName(name));
}

// All children are replaced, elements included. An empty text still leaves one text child, so
// GetXml then writes <a></a> instead of <a/>.
void TXmlDElement::SetText(const QString& text) {
    ClearChildren();
    AppendChild(MakeRef<TXmlDText>(text).get());
}

// Example: an element a with attribute x="1" writes <a x="1"/> when it has no children, and <a
// x="1">t</a> when it has one text child t.
QString TXmlDElement::GetXml() const {
    QString xml = u'<' + name_;
    for (int i = 0; i < Attributes()->Count(); ++i) xml += u' ' + Attributes()->Item(i)->GetXml();
    if (!HasChildNodes()) return xml + QStringLiteral("/>");
    return xml + u'>' + ChildrenXml() + QStringLiteral("</") + name_ + u'>';
}

// Only the name is copied; the clone has no attributes and no children.
TRef<TXmlDNode> TXmlDElement::CloneNode() const { return MakeRef<TXmlDElement>(name_); }

TXmlDAttribute::TXmlDAttribute(const QString& name, const QString& value)
    : TXmlDNode(ntAttribute), name_(name), value_(value) {
    UpdateQualifiedName();
}

// The name is written as it is, and the value is escaped and put in double quotes.
QString TXmlDAttribute::GetXml() const { return name_ + u'=' + Quoted(XmlEscapeText(value_)); }

TRef<TXmlDNode> TXmlDAttribute::CloneNode() const { return MakeRef<TXmlDAttribute>(name_, value_); }

// ---- Character data ----

TXmlDComment::TXmlDComment(const QString& data) : TXmlDCharacterData(ntComment, data) {
    UpdateQualifiedName();
}

// The data is written unescaped.
QString TXmlDComment::GetXml() const { return QStringLiteral("<!--") + Data() + QStringLiteral("-->"); }

TRef<TXmlDNode> TXmlDComment::CloneNode() const { return MakeRef<TXmlDComment>(Data()); }

TXmlDText::TXmlDText(const QString& data) : TXmlDCharacterData(ntText, data) { UpdateQualifiedName(); }

QString TXmlDText::GetXml() const { return XmlEscapeText(Data()); }

TRef<TXmlDNode> TXmlDText::CloneNode() const { return MakeRef<TXmlDText>(Data()); }

// The protected TXmlDText constructor does not set the name, so it is set once here and comes from
// this class's GetNodeName.
TXmlDCDATASection::TXmlDCDATASection(const QString& data) : TXmlDText(ntCDATASection, data) {
    UpdateQualifiedName();
}

QString TXmlDCDATASection::GetXml() const {
    return QStringLiteral("<![CDATA[") + Data() + QStringLiteral("]]>");
}

TRef<TXmlDNode> TXmlDCDATASection::CloneNode() const { return MakeRef<TXmlDCDATASection>(Data()); }

TXmlDProcessingInstruction::TXmlDProcessingInstruction(const QString& target, const QString& data)
    : TXmlDNode(ntProcessingInstruction), target_(target), data_(data) {
    UpdateQualifiedName();
}

QString TXmlDProcessingInstruction::GetXml() const {
    // There is always one space after the target, so empty data gives "<?t ?>".
    return QStringLiteral("<?") + target_ + u' ' + data_ + QStringLiteral("?>");
}

TRef<TXmlDNode> TXmlDProcessingInstruction::CloneNode() const {
    return MakeRef<TXmlDProcessingInstruction>(target_, data_);
}

// ---- Document type and document ----

TXmlDDocumentType::TXmlDDocumentType(const QString& name)
    : TXmlDNode(ntDocumentType),
      name_(name),
      entities_(new TXmlDNamedNodeMap(this, true)),
      notations_(new TXmlDNamedNodeMap(this, true)) {
    UpdateQualifiedName();
}

// Same reason as in the node destructor: these maps may outlive the doctype.
TXmlDDocumentType::~TXmlDDocumentType() {
    entities_->Orphan();
    notations_->Orphan();
}

QString TXmlDDocumentType::GetXml() const {
    // Only the children go inside the brackets; entities and notations are not written. With no
    // children this gives "<!DOCTYPE html []>".
    return QStringLiteral("<!DOCTYPE ") + name_ + QStringLiteral(" [") + ChildrenXml() + QStringLiteral("]>");
}

TRef<TXmlDNode> TXmlDDocumentType::CloneNode() const { return MakeRef<TXmlDDocumentType>(name_); }

TXmlDDocument::TXmlDDocument() : TXmlDNode(ntDocument) { UpdateQualifiedName(); }

// The first element child is returned, or null when the document has none.
TXmlDElement* TXmlDDocument::DocumentElement() const {
    for (int i = 0; i < ChildNodes()->Count(); ++i)
        if (ChildNodes()->Item(i)->NodeType() == ntElement)
            return static_cast<TXmlDElement*>(ChildNodes()->Item(i));
    return nullptr;
}

// Only the whitespace flag is copied; the clone has no children.
TRef<TXmlDNode> TXmlDDocument::CloneNode() const {
    const TRef<TXmlDDocument> clone = MakeRef<TXmlDDocument>();
    clone->SetPreserveWhiteSpace(preserveWhiteSpace_);
    return clone;
}
