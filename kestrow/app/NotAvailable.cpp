/*
 * Joins the part's name to a fixed ending, so `part` must read as the sentence's subject.
 */
#include "kestrow/app/NotAvailable.h"

#include "platform/MessageService.h"

namespace kestrow {

void ReportNotAvailable(const QString &part)
{
    platform::ShowMessage(platform::MessageIcon::Exclamation, QStringLiteral("Kestrow"),
                          part + QStringLiteral(" is not available in this version of Kestrow."));
}

} // namespace kestrow
