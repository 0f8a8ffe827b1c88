// What the headless tests include: QtTest (with the whole of QtCore) and the
// standard headers they use.
#include <QtTest>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>
