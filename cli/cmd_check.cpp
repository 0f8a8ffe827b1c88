// orvandel-cli check CONFIG.xml: the field validation of File Save applied
// to a configuration file, with the fields as File Open would fill them.

#include "cli.h"

#include "config_document.h"
#include "field_validation.h"
#include "result.h"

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
    // The faulty field's message on standard error, logged as the window
    // does before saving; a text that is no number is shown only.
    const TResult result = ValidateDocument(*root);
    ReportFailure(result);
    return result.Ok() ? CliExit::Ok : CliExit::Failed;
}

const TCliRegistrar registrar({"check", "check CONFIG.xml", &RunCheck});
} // namespace
