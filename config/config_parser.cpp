#include "config_parser.h"

#include "config_document.h"
#include "error.h"
#include "field_table.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// How the document's characters are laid out in bytes, as far as finding
// the ASCII characters of markup needs it: XML lets a document start only
// with a byte order mark or "<", which tells UTF-16 and UTF-32 apart from
// the encodings in which ASCII is one byte.
struct TCodeUnits
{
    int Width = 1;
    bool BigEndian = false;
};

TCodeUnits CodeUnitsOf(const QByteArray &bytes)
{
    auto starts = [&bytes](std::initializer_list<int> prefix) {
        if (bytes.size() < qsizetype(prefix.size()))
            return false;
        qsizetype i = 0;
        for (int b : prefix) {
            if (quint8(bytes.at(i++)) != b)
                return false;
        }
        return true;
    };
    if (starts({0x00, 0x00, 0xFE, 0xFF}) || starts({0x00, 0x00, 0x00, 0x3C}))
        return {4, true};
    if (starts({0xFF, 0xFE, 0x00, 0x00}) || starts({0x3C, 0x00, 0x00, 0x00}))
        return {4, false};
    if (starts({0xFE, 0xFF}) || starts({0x00, 0x3C}))
        return {2, true};
    if (starts({0xFF, 0xFE}) || starts({0x3C, 0x00}))
        return {2, false};
    return {};
}

// The code units of a document with one byte per unit, as they stand.
struct TByteUnits
{
    const char *Data;
    qsizetype Size;

    char32_t At(qsizetype index) const { return quint8(Data[index]); }
    // The index of the next unit c from `from` on; Size when there is none.
    qsizetype Find(char c, qsizetype from) const
    {
        const void *found = from < Size ? std::memchr(Data + from, c, std::size_t(Size - from)) : nullptr;
        return found ? static_cast<const char *>(found) - Data : Size;
    }
};

// The code units of a document in UTF-16 or UTF-32, put together from
// their bytes in the document's byte order.
struct TWideUnits
{
    const quint8 *Data;
    qsizetype Size;
    TCodeUnits Layout;

    char32_t At(qsizetype index) const
    {
        const quint8 *p = Data + index * Layout.Width;
        char32_t value = 0;
        for (int k = 0; k < Layout.Width; ++k)
            value |= char32_t(p[Layout.BigEndian ? Layout.Width - 1 - k : k]) << (8 * k);
        return value;
    }
    qsizetype Find(char c, qsizetype from) const
    {
        for (; from < Size; ++from) {
            if (At(from) == char32_t(c))
                return from;
        }
        return Size;
    }
};

// Where one character comes next from a start that only moves forward,
// searched for again only once the start has passed it: each stretch of
// the document is then searched once for it, however the characters
// looked for alternate.
template <typename Units> class TNextUnit
{
public:
    TNextUnit(const Units &units, char c) : m_units(units), m_c(c) {}
    qsizetype From(qsizetype start)
    {
        if (m_at < start)
            m_at = m_units.Find(m_c, start);
        return m_at;
    }

private:
    const Units &m_units;
    char m_c;
    qsizetype m_at = -1;
};

// CountAttributes over the document's code units. Nothing is compared one
// unit at a time but the few characters after a '<': the markup looked
// for is found with Find, a memchr for most files.
template <typename Units> qsizetype CountAttributesIn(const Units &units, qsizetype limit)
{
    const qsizetype size = units.Size;
    auto startsWith = [&](qsizetype index, const char *ascii) {
        for (; *ascii; ++ascii, ++index) {
            if (index >= size || units.At(index) != char32_t(*ascii))
                return false;
        }
        return true;
    };
    auto skipPast = [&](qsizetype index, const char *ascii) {
        const qsizetype length = qsizetype(qstrlen(ascii));
        for (index = units.Find(ascii[0], index); index < size; index = units.Find(ascii[0], index + 1)) {
            if (startsWith(index, ascii))
                return index + length;
        }
        return size;
    };
    TNextUnit<Units> tagEnd(units, '>');
    TNextUnit<Units> equals(units, '=');
    TNextUnit<Units> doubleQuote(units, '"');
    TNextUnit<Units> singleQuote(units, '\'');

    qsizetype count = 0;
    qsizetype i = 0;
    while (count <= limit) {
        i = units.Find('<', i);
        if (i == size)
            break;
        ++i;
        if (startsWith(i, "!--")) {
            i = skipPast(i + 3, "-->");
        } else if (startsWith(i, "![CDATA[")) {
            i = skipPast(i + 8, "]]>");
        } else if (startsWith(i, "?")) {
            i = skipPast(i + 1, "?>");
        } else {
            // A tag: its "=" signs up to its '>', quoted values passed over
            // whole (a value left open runs to the end).
            for (;;) {
                const qsizetype end = tagEnd.From(i);
                const qsizetype sign = equals.From(i);
                const qsizetype quote = std::min(doubleQuote.From(i), singleQuote.From(i));
                if (sign < end && sign < quote) {
                    ++count;
                    i = sign + 1;
                } else if (quote < end) {
                    TNextUnit<Units> &same = quote == doubleQuote.From(i) ? doubleQuote : singleQuote;
                    i = same.From(quote + 1);
                    if (i == size)
                        break;
                    ++i;
                } else {
                    i = end == size ? size : end + 1;
                    break;
                }
            }
        }
    }
    return count;
}

// Counts the attributes of the document's tags (the "=" signs inside tags,
// outside quoted values) without parsing them, stopping once past `limit`.
// The stream reader compares every attribute of a tag with all the earlier
// ones, so a single tag with tens of thousands of them would hold it for
// minutes before it returned anything that could be counted.
qsizetype CountAttributes(const QByteArray &bytes, qsizetype limit)
{
    const TCodeUnits layout = CodeUnitsOf(bytes);
    if (layout.Width == 1)
        return CountAttributesIn(TByteUnits{bytes.constData(), bytes.size()}, limit);
    return CountAttributesIn(
        TWideUnits{reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size() / layout.Width, layout}, limit);
}

// The stream reader's messages are English, and its error kind alone says
// little; its fixed messages are turned into French here, and anything not
// listed falls back to a French sentence for its kind.
QString NotWellFormedReason(const QString &english, const QString &openElement)
{
    if (english == QLatin1String("Opening and ending tag mismatch."))
        return openElement.isEmpty()
                   ? QStringLiteral("une balise de fin ne correspond à aucun élément ouvert")
                   : QStringLiteral("la balise de fin ne correspond pas à l'élément ouvert ") + Quoted(openElement);
    struct TFixed
    {
        const char *English;
        const char *French;
    };
    static const TFixed fixed[] = {
        {"Extra content at end of document.", "du contenu suit la fin de l'élément racine"},
        {"Invalid XML character.", "il contient un caractère interdit en XML"},
        {"Invalid XML name.", "un nom d'élément ou d'attribut est incorrect"},
        {"Start tag expected.", "une balise ouvrante est attendue"},
        {"Encountered incorrectly encoded content.", "des caractères ne sont pas valides dans l'encodage du fichier"},
        {"Sequence ']]>' not allowed in content.", "la suite « ]]> » est interdite dans un texte"},
        {"Invalid character reference.", "une référence de caractère est incorrecte"},
        {"Unsupported XML version.", "cette version de XML n'est pas prise en charge"},
        {"Invalid XML version string.", "le numéro de version XML est incorrect"},
        {"Invalid attribute in XML declaration.", "la déclaration XML porte un attribut incorrect"},
        {"Standalone accepts only yes or no.", "« standalone » n'accepte que « yes » ou « no »"},
    };
    for (const TFixed &entry : fixed) {
        if (english == QLatin1String(entry.English))
            return QString::fromUtf8(entry.French);
    }
    struct TPattern
    {
        QRegularExpression English; // one capture: the name or text the message quotes
        const char *French;         // %1: that capture
    };
    // Compiled once, on first use: compiling them again for every faulty
    // file cost more than reading the file.
    static const TPattern patterns[] = {
        {QRegularExpression(QStringLiteral("^Entity '(.*)' not declared\\.$")), "l'entité « %1 » n'est pas déclarée"},
        {QRegularExpression(QStringLiteral("^Attribute '(.*)' redefined\\.$")), "l'attribut « %1 » est répété"},
        {QRegularExpression(QStringLiteral("^Expected .*, but got '(.*)'\\.$")), "« %1 » est inattendu à cet endroit"},
        {QRegularExpression(QStringLiteral("^Unexpected '(.*)'\\.$")), "« %1 » est inattendu à cet endroit"},
        {QRegularExpression(QStringLiteral("^Encoding (.*) is unsupported$")),
         "l'encodage « %1 » n'est pas pris en charge"},
        {QRegularExpression(QStringLiteral("^(.*) is an invalid encoding name\\.$")),
         "« %1 » n'est pas un nom d'encodage correct"},
    };
    for (const TPattern &entry : patterns) {
        const QRegularExpressionMatch match = entry.English.match(english);
        if (match.hasMatch())
            return QString::fromUtf8(entry.French).arg(match.captured(1));
    }
    return QStringLiteral("le texte n'est pas du XML bien formé");
}

QString XmlFaultReason(const QXmlStreamReader &reader, const QString &openElement)
{
    switch (reader.error()) {
    case QXmlStreamReader::PrematureEndOfDocumentError:
        return openElement.isEmpty()
                   ? QStringLiteral("le fichier s'arrête avant son premier élément")
                   : QStringLiteral("le fichier s'arrête avant la fin de l'élément ") + Quoted(openElement);
    case QXmlStreamReader::NotWellFormedError: return NotWellFormedReason(reader.errorString(), openElement);
    case QXmlStreamReader::UnexpectedElementError: return QStringLiteral("un élément est inattendu à cet endroit");
    default: return QStringLiteral("le texte n'est pas du XML bien formé");
    }
}

bool IsBlank(const QString &text)
{
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    }
    return true;
}

// An element being read, with the text met in it since its last child.
struct TOpenElement
{
    QDomElement Element;
    QString Text;
    bool HasChildElements = false;
};

// Text between child elements is layout when it is only blanks; an element
// without children keeps its text whatever it is.
void PlaceText(TOpenElement &open, bool closing)
{
    if (open.Text.isEmpty())
        return;
    if (!IsBlank(open.Text) || (closing && !open.HasChildElements))
        open.Element.appendChild(open.Element.ownerDocument().createTextNode(open.Text));
    // Emptied, not released: the layout between an element's children,
    // dropped here, comes back into the same buffer.
    open.Text.resize(0);
}

// The element names of a configuration (those of a new document, and the
// one it leaves out), gathered once and sorted: an element of a file is
// given the matching one, shared, instead of a new copy of its name.
const QString *ConfigElementName(QStringView name)
{
    static const std::vector<QString> names = [] {
        std::vector<QString> gathered;
        const std::function<void(const QDomElement &)> gather = [&](const QDomElement &element) {
            gathered.push_back(element.tagName());
            for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
                gather(child);
        };
        gather(NewDefaultConfigDocument().Element());
        for (const TFieldDef &field : kConfigFields)
            gathered.push_back(FieldElementName(field));
        std::sort(gathered.begin(), gathered.end());
        gathered.erase(std::unique(gathered.begin(), gathered.end()), gathered.end());
        return gathered;
    }();
    const auto found = std::lower_bound(names.begin(), names.end(), name,
                                        [](const QString &known, QStringView sought) { return known < sought; });
    return found != names.end() && *found == name ? &*found : nullptr;
}

} // namespace

TConfigXml ParseConfigXml(const QByteArray &bytes)
{
    TConfigXml result;
    auto refuse = [&result](const QString &reason) {
        result.Document = QDomDocument();
        result.Fault = TConfigXmlFault::NotConfig;
        result.Reason = reason;
        return result;
    };
    auto tooManyAttributes = [] {
        return QStringLiteral("ses balises portent plus de %1 attributs").arg(kMaxConfigAttributes);
    };
    if (CountAttributes(bytes, kMaxConfigAttributes) > kMaxConfigAttributes)
        return refuse(tooManyAttributes());

    QXmlStreamReader reader(bytes);
    // As Qt's DOM reader did: prefixes are part of the names, and an
    // undeclared one is no fault.
    reader.setNamespaceProcessing(false);
    QDomDocument document;
    std::vector<TOpenElement> open;
    open.reserve(8); // a configuration is six levels deep: no regrowth
    qsizetype elements = 0;
    qsizetype attributes = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            // Entity declarations are how a small file grows into a huge
            // text; nothing the tool writes carries a DOCTYPE.
            return refuse(QStringLiteral("il contient une définition de type de document (DOCTYPE), "
                                         "qu'une configuration n'utilise pas"));
        case QXmlStreamReader::StartElement: {
            const QStringView qualifiedName = reader.qualifiedName();
            const QString *known = ConfigElementName(qualifiedName);
            const QString name = known ? *known : qualifiedName.toString();
            if (open.empty() && name != QLatin1String("Config"))
                return refuse(QStringLiteral("son élément racine est ") + Quoted(name)
                              + QStringLiteral(" au lieu de « Config »"));
            if (qsizetype(open.size()) >= kMaxConfigDepth)
                return refuse(
                    QStringLiteral("ses éléments sont imbriqués sur plus de %1 niveaux").arg(kMaxConfigDepth));
            if (++elements > kMaxConfigElements)
                return refuse(QStringLiteral("il contient plus de %1 éléments").arg(kMaxConfigElements));
            const QXmlStreamAttributes elementAttributes = reader.attributes();
            attributes += elementAttributes.size();
            if (attributes > kMaxConfigAttributes)
                return refuse(tooManyAttributes());

            QDomElement element = document.createElement(name);
            for (const QXmlStreamAttribute &attribute : elementAttributes)
                element.setAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            if (open.empty()) {
                document.appendChild(element);
            } else {
                TOpenElement &parent = open.back();
                PlaceText(parent, false);
                parent.HasChildElements = true;
                parent.Element.appendChild(element);
            }
            open.push_back({element, QString(), false});
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                PlaceText(open.back(), true);
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            // Outside the root only blanks can stand, and they mean nothing.
            if (!open.empty())
                open.back().Text += reader.text();
            break;
        case QXmlStreamReader::EntityReference:
            // Only met with a DOCTYPE, refused above; kept as a refusal so
            // that a value is never read with a piece silently missing.
            return refuse(QStringLiteral("l'entité ") + Quoted(reader.name().toString())
                          + QStringLiteral(" n'est pas déclarée"));
        default: break; // declaration, comments, processing instructions
        }
    }
    if (reader.hasError()) {
        result.Fault = TConfigXmlFault::NotXml;
        result.Reason = XmlFaultReason(reader, open.empty() ? QString() : open.back().Element.tagName());
        result.Line = reader.lineNumber();
        result.Column = reader.columnNumber();
        return result;
    }
    if (document.documentElement().isNull()) {
        result.Fault = TConfigXmlFault::NotXml;
        result.Reason = QStringLiteral("le fichier ne contient aucun élément");
        return result;
    }
    result.Document = document;
    return result;
}
