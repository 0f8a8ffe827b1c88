// What the headless tests include: QtTest (with the whole of QtCore), the
// configuration document's XML classes and the standard headers they use.
#include <QtTest>

#include <QDomDocument>
#include <QDomElement>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
