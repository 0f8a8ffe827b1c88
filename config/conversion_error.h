#pragma once
// A text that should hold an integer and does not. Thrown by the typed
// readers; the operation that was reading stops and its caller shows
// Message() to the user.

#include <QString>
#include <stdexcept>

class TConversionError : public std::runtime_error
{
public:
    explicit TConversionError(const QString &text)
        : std::runtime_error(text.toStdString()),
          m_message(QStringLiteral("'") + text + QStringLiteral("' n'est pas une valeur entière correcte"))
    {}
    const QString &Message() const { return m_message; }

private:
    QString m_message;
};
