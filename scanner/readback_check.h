#pragma once
// What the read-back after a Load Config compares: the configuration the
// tool sent and the one the scanner gives back, both as the image reader
// decodes them, field by field, named as the window names its fields.

#include "config_document.h"

#include <QString>

// The window's caption for a leaf element of the configuration document:
// the label beside its field without the colon, a check box's own text, or
// a few words more where two fields share a label ("Hist" is in two
// groups). An element no field shows keeps its own name. keyElement is the
// parent's name for the Ascii and Hexa forms of a WEP key ("Wep_Key1"),
// empty otherwise.
QString FieldCaption(const QString &element, const QString &keyElement = {});

// The caption of the first leaf whose text differs between the two
// documents, in the order of `sent` (then leaves only `received` has);
// empty when every leaf agrees. A leaf missing on one side reads as empty.
QString FirstDifferingField(const TXMLConfigType &sent, const TXMLConfigType &received);
