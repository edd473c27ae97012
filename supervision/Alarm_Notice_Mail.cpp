/*
 * Builds the lines of the mails that follow up an earlier alarm. Lines picks the marker for the
 * notice, adds the device line with its sample time, then the alarm's text from Alarm_Kinds, and
 * for an acknowledgement who signed and why.
 */
#include "supervision/Alarm_Notice_Mail.h"

#include "supervision/Alarm_Evaluation.h"
#include "supervision/Alarm_Kinds.h"
#include "supervision/Sample_Header.h"

namespace {
// The rows follow the enum Text and the columns the language index. A new text needs its row at
// the same position as its enumerator.
const char *const kTexts[5][3] = {
    {"REPEATED ALARM", "ALLARME RIPETUTO", "WIEDERHOLTER ALARM"},
    {"ESCALATED ALARM", "ALLARME INOLTRATO AL SECONDO LIVELLO", "ALARM AN DIE ZWEITE STUFE"},
    {"ALARM CLEARED", "ALLARME RIENTRATO", "ALARM BEENDET"},
    {"ALARM ACKNOWLEDGED", "ALLARME RICONOSCIUTO", "ALARM QUITTIERT"},
    {"BACK ONLINE", "DI NUOVO IN LINEA", "WIEDER ONLINE"},
};
const char *const kBy[3] = {"by", "da", "von"};
} // namespace

QString Alarm_Notice_Mail::Text_Of(Text text, int language) {
    return QString::fromUtf8(kTexts[text][language >= 0 && language < 3 ? language : 0]);
}

QString Alarm_Notice_Mail::Alarm_Text(const Alarm_Log_Entry &e, int model, int language) {
    const Alarm_Kind *kind = Alarm_Kinds::Find(model, e.kind, e.compartment);
    // An entry whose KIND the model no longer matches is still mailed, with the text as logged.
    return kind ? Alarm_Kinds::Text(*kind, language) : e.kind;
}

QStringList Alarm_Notice_Mail::Lines(const Alarm_Book::Notice &n, const Refrigerator_Record &record,
                                     const Evaluation_Context &c) {
    const int language = c.language_index;
    const QString device = Sample_Header(c.sample_time) + Alarm_Evaluation::Device_Line(record, c);
    // This return must stay ahead of the lookup below, whose array has no entry for Back_Online.
    if (n.kind == Alarm_Book::Notice::Back_Online)
        return {device + QStringLiteral(" - ") + Text_Of(BACK_ONLINE, language)};
    // Indexed by the notice's kind, so the order must follow the kinds in Alarm_Book::Notice.
    static const Text first[] = {REPEATED, ESCALATED, CLEARED, ACKNOWLEDGED};
    QString marker = Text_Of(first[n.kind], language);
    if (n.kind == Alarm_Book::Notice::Repeat)
        marker += QStringLiteral(" (%1)").arg(n.entry.repeats);
    QStringList lines = {marker, device, Alarm_Text(n.entry, record.model, language)};
    // One call fills all four places, so a "%1" typed into the comment is not replaced in turn.
    // Without a signer name the account stands in both places.
    if (n.kind == Alarm_Book::Notice::Acknowledged)
        lines << QStringLiteral("%1 %2 (%3): %4")
                     .arg(QString::fromUtf8(kBy[language >= 0 && language < 3 ? language : 0]),
                          n.signer_name.isEmpty() ? n.entry.acked_by : n.signer_name, n.entry.acked_by,
                          n.entry.ack_comment);
    return lines;
}
