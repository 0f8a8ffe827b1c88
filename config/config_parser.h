#pragma once
// The XML reading behind LoadConfigDocument: one streaming pass that builds
// the DOM tree itself, so that what no configuration holds (a DOCTYPE, a
// tree deeper than kMaxConfigDepth, more than kMaxConfigElements elements
// or kMaxConfigAttributes attributes) is refused before it costs anything,
// and so that an element holding only blanks keeps them (Qt's own DOM
// reader drops such text, which would turn an SSID of three spaces into an
// empty one).
//
// Blanks between elements are layout and are dropped; the text of an
// element without child elements is kept exactly. Comments and processing
// instructions carry nothing for a configuration and are not kept.

#include <QByteArray>
#include <QDomDocument>
#include <QString>

enum class TConfigXmlFault {
    None,
    NotXml,   // not well-formed XML; Line and Column say where
    NotConfig // well-formed, or not yet known to be otherwise, but refused
};

struct TConfigXml
{
    QDomDocument Document; // root <Config> when Fault is None
    TConfigXmlFault Fault = TConfigXmlFault::None;
    QString Reason; // French clause for the user, empty when Fault is None
    qint64 Line = 0;
    qint64 Column = 0;
};

TConfigXml ParseConfigXml(const QByteArray &bytes);
