// orvandel-cli check CONFIG.xml: the field validation of File Save applied
// to a configuration file, with the fields as File Open would fill them.

#include "cli.h"

#include "config_document.h"
#include "conversion_error.h"
#include "field_validation.h"
#include "message_box.h"

namespace {
int RunCheck(const QStringList &arguments)
{
    if (arguments.size() != 1) {
        CliError(QStringLiteral("usage : orvandel-cli check CONFIG.xml"));
        return CliExit::BadUsage;
    }
    QString errorText;
    const std::optional<TXMLConfigType> root = LoadConfigDocument(arguments.first(), &errorText);
    if (!root) {
        CliError(errorText);
        return CliExit::BadUsage;
    }
    try {
        // ValidateFields shows the faulty field's message (standard error
        // here) and logs it, as the window does before saving.
        return ValidateFields(FieldValuesFromDocument(*root)) ? CliExit::Ok : CliExit::Failed;
    } catch (const TConversionError &error) {
        ShowMessage(error.Message());
        return CliExit::Failed;
    }
}

const TCliRegistrar registrar({"check", "check CONFIG.xml", &RunCheck});
} // namespace
