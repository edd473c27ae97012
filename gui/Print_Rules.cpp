/*
 * Builds the page header as one string, setting the language's words from Message_Table between
 * the names and the formatted times.
 */
#include "gui/Print_Rules.h"

#include "base/Message_Table.h"

namespace {
// Numbers are not padded: 5 March 2024 at 09:07 gives "5.3.2024  9:7".
QString moment(const QDateTime &t) {
    return QString::asprintf("%i.%i.%i  %i:%i", t.date().day(), t.date().month(), t.date().year(),
                             t.time().hour(), t.time().minute());
}
} // namespace

QString Print_Rules::Header(const QString &room, const QString &device, const QDateTime &start,
                            const QDateTime &end, const QDateTime &printed, int language) {
    // One arg call fills all eight places in a single pass, so a "%1" inside a room name stays as
    // typed.
    return QString("%1 -- %2 - %3 %4   %5 %6           %7: %8")
        .arg(room, device, Message_Table::text(Message_Table::FROM, language), moment(start),
             Message_Table::text(Message_Table::TO, language), moment(end),
             Message_Table::text(Message_Table::PRINTED, language), moment(printed));
}
