/*
 * Turns parts of a Config_Contents into the byte payloads of the file's named sections and back.
 * All() is the table that ties a section name to its encode and decode functions, and Find looks a
 * name up in it. The payloads made here start with a format byte and an entry count, followed by
 * the fields in a fixed order that the encoder and its decoder must share. A decoder reads into a
 * local value and hands it over only after the last check, so a refused payload leaves the
 * caller's data as it was.
 */
#include "storage/Config_Sections.h"

#include "base/Language_Text.h"
#include "storage/Admin_Password.h"
#include "storage/Alarm_Rules_Section.h"
#include "storage/Bounded_Reader.h"
#include "storage/Operator_Store.h"
#include "storage/Settings_Store.h"

#include <QBuffer>
#include <QDataStream>
#include <QRegularExpression>
#include <QSet>

// These names are stored in the file and are what Find compares, so changing one makes the section
// of files already saved an unknown one.
const char *const Config_Sections::kOperators = "operators";
const char *const Config_Sections::kSettings = "settings";
const char *const Config_Sections::kPublishing = "publishing";

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

// First byte of the payloads written here. read_header refuses any other value, so a change in a
// section's field layout needs a new number and a decoder that still knows the old one.
constexpr quint8 kFormat = 1;

Triple SHORT = {"the section \"%1\" ends early or is corrupt",
                "la sezione \"%1\" termina prima del previsto o è corrotta",
                "der Abschnitt \"%1\" endet zu früh oder ist beschädigt"};
Triple FORMAT = {"the section \"%1\" is of an unknown format",
                 "la sezione \"%1\" è in un formato sconosciuto",
                 "der Abschnitt \"%1\" hat ein unbekanntes Format"};
Triple COUNT = {"the number of entries of the section \"%1\" cannot be right",
                "il numero di voci della sezione \"%1\" non può essere giusto",
                "die Anzahl der Einträge des Abschnitts \"%1\" kann nicht stimmen"};
Triple BAD_OPERATOR = {"operator \"%1\" cannot be right", "l'operatore \"%1\" non può essere giusto",
                       "der Bediener \"%1\" kann nicht stimmen"};
Triple OPERATOR_TWICE = {"operator \"%1\" appears twice", "l'operatore \"%1\" compare due volte",
                         "der Bediener \"%1\" kommt zweimal vor"};
Triple BAD_SETTING = {"the setting \"%1\" cannot be right", "l'impostazione \"%1\" non può essere giusta",
                      "die Einstellung \"%1\" kann nicht stimmen"};
Triple SETTING_TWICE = {"the setting \"%1\" appears twice", "l'impostazione \"%1\" compare due volte",
                        "die Einstellung \"%1\" kommt zweimal vor"};

// Returns false so that a decoder can report and leave in one statement. The reason is optional:
// with a null `why` the refusal is the same, only without text.
bool fail(QString *why, Triple &text, int language, const QString &arg) {
    if (why)
        *why = Pick(text, language).arg(arg);
    return false;
}

// The caller owns all three objects because the stream keeps a pointer to the buffer and the
// buffer one to the bytes. They must outlive the writing, and are declared in the order bytes,
// buffer, stream so that they are destroyed in reverse. The stream is handed back so that the
// header can be chained onto the call.
QDataStream &writer(QByteArray &out, QBuffer &buffer, QDataStream &s) {
    buffer.setBuffer(&out);
    buffer.open(QIODevice::WriteOnly);
    s.setDevice(&buffer);
    s.setVersion(Config_File::kStreamVersion);
    return s;
}

// Key numbers start at 1 and kKeyCount itself is included. The comparison is case-sensitive.
bool isKnownKey(const QString &name) {
    for (int key = 1; key <= Settings_Store::kKeyCount; ++key) {
        if (name == QLatin1String(Settings_Store::Key_Name(key)))
            return true;
    }
    return false;
}

// An operator's fields (login, name, role, active, created, hash) and a settings row (name, text,
// integer) take at least this much.
constexpr qint64 kMinOperatorBytes = 5 * 4 + 1;
// A text takes 4 bytes for its length even when empty, so a row needs at least 2 * 4 + 8 = 16
// bytes.
constexpr qint64 kMinSettingBytes = 2 * 4 + 8;
// The publishing row: the switch, six texts and two numbers.
constexpr qint64 kMinPublishingBytes = 1 + 6 * 4 + 2 * 4;
// The format byte and the entry count every section starts with; the count must fit in what is left.
bool read_header(Bounded_Reader &r, qint64 minEntryBytes, quint32 *count, QString *why, int language,
                 const QString &name) {
    const quint8 format = r.U8();
    // Checked before the format is judged, so an empty payload is reported as ending early and not
    // as an unknown format.
    if (!r.Ok())
        return fail(why, SHORT, language, name);
    if (format != kFormat)
        return fail(why, FORMAT, language, name);
    *count = r.U32();
    if (!r.Ok())
        return fail(why, SHORT, language, name);
    // Stops an invented count before the entry loop starts. For settings rows a count of 3 needs
    // at least 3 * 16 = 48 bytes, so with 40 left it is refused. The product is taken in 64 bits,
    // where the largest 32-bit count cannot overflow it.
    if (*count > quint32(Config_File::kMaxEntries) || qint64(*count) * minEntryBytes > r.Left())
        return fail(why, COUNT, language, name);
    return true;
}

} // namespace

QByteArray Config_Sections::Encode_Operators(const QVector<Operator_Record> &operators, bool withPasswords) {
    QByteArray out;
    QBuffer buffer;
    QDataStream s;
    // Six fields follow per operator, in the order in which Decode_Operators reads them back; the
    // hash keeps its place even when it is not wanted.
    writer(out, buffer, s) << kFormat << quint32(operators.size());
    for (const Operator_Record &r : operators)
        s << r.login << r.full_name << r.role << r.active << r.created_at
          << (withPasswords ? r.password_hash : QStringLiteral(""));
    return out;
}

bool Config_Sections::Decode_Operators(const QByteArray &payload, QVector<Operator_Record> *operators,
                                       QString *why, int language) {
    const QString name = QLatin1String(kOperators);
    static const QRegularExpression kLogin(QStringLiteral("^[A-Za-z0-9._-]{1,64}$"));
    Bounded_Reader r(payload);
    quint32 count = 0;
    if (!read_header(r, kMinOperatorBytes, &count, why, language, name))
        return false;
    QVector<Operator_Record> read;
    QSet<QString> logins;
    for (quint32 i = 0; i < count; ++i) {
        Operator_Record o;
        o.login = r.Text();
        o.full_name = r.Text();
        o.role = r.Text();
        o.active = r.Bool();
        o.created_at = r.Text();
        o.password_hash = r.Text();
        // One check covers the six reads and comes before the values are judged, so a cut-off
        // entry is reported as a short section and not as a bad operator.
        if (!r.Ok())
            return fail(why, SHORT, language, name);
        // The same rules as the operators' form: a file must not bring in what it would refuse.
        if (!kLogin.match(o.login).hasMatch() || Operator_Store::Is_Reserved_Login(o.login) ||
            o.full_name.trimmed().isEmpty() || !Operator_Store::Is_Role(o.role) ||
            (!o.password_hash.isEmpty() && !Admin_Password::Is_Well_Formed(o.password_hash)))
            return fail(why, BAD_OPERATOR, language, o.login);
        // Logins are compared in lower case: "Anna" and "anna" count as the same operator, and the
        // second one refuses the whole section.
        if (logins.contains(o.login.toLower()))
            return fail(why, OPERATOR_TWICE, language, o.login);
        logins.insert(o.login.toLower());
        read.append(o);
    }
    // Bytes left after the announced entries mean that count and content disagree, so they are
    // refused too, with the same text as a short payload.
    if (!r.At_End())
        return fail(why, SHORT, language, name);
    *operators = read;
    return true;
}

QByteArray Config_Sections::Encode_Settings(const QVector<Settings_Row> &rows) {
    QByteArray out;
    QBuffer buffer;
    QDataStream s;
    writer(out, buffer, s) << kFormat << quint32(rows.size());
    for (const Settings_Row &row : rows)
        s << row.name << row.text << row.integer;
    return out;
}

bool Config_Sections::Decode_Settings(const QByteArray &payload, QVector<Settings_Row> *rows, QString *why,
                                      int language) {
    const QString name = QLatin1String(kSettings);
    static const QRegularExpression kName(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    Bounded_Reader r(payload);
    quint32 count = 0;
    if (!read_header(r, kMinSettingBytes, &count, why, language, name))
        return false;
    QVector<Settings_Row> read;
    QSet<QString> names;
    for (quint32 i = 0; i < count; ++i) {
        Settings_Row row;
        row.name = r.Text();
        row.text = r.Text();
        row.integer = r.I64();
        if (!r.Ok())
            return fail(why, SHORT, language, name);
        // The 19 keys are the file's own fields: a row of one of them here would override them.
        if (!kName.match(row.name).hasMatch() || isKnownKey(row.name))
            return fail(why, BAD_SETTING, language, row.name);
        // Unlike logins, setting names are compared exactly, so two names that differ in case are
        // two settings.
        if (names.contains(row.name))
            return fail(why, SETTING_TWICE, language, row.name);
        names.insert(row.name);
        read.append(row);
    }
    if (!r.At_End())
        return fail(why, SHORT, language, name);
    *rows = read;
    return true;
}

QByteArray Config_Sections::Encode_Publishing(const Publishing_Values &v) {
    QByteArray out;
    QBuffer buffer;
    QDataStream s;
    // A site that never stored the row has null texts: written as empty, so its file is the same.
    const auto text = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
    writer(out, buffer, s) << kFormat << quint32(1);
    // The casts fix both numbers at 4 bytes in the file, which is what the I32 reads in
    // Decode_Publishing expect.
    s << v.enabled << text(v.host) << qint32(v.port) << qint32(v.tls) << text(v.ca_file) << text(v.username)
      << text(v.password) << text(v.site_id) << text(v.topic_prefix);
    return out;
}

bool Config_Sections::Decode_Publishing(const QByteArray &payload, Publishing_Values *values, QString *why,
                                        int language) {
    const QString name = QLatin1String(kPublishing);
    Bounded_Reader r(payload);
    quint32 count = 0;
    // The header check alone lets a count of 0 through, as 0 * 33 bytes always fit; the test for
    // exactly one entry below is what refuses it.
    if (!read_header(r, kMinPublishingBytes, &count, why, language, name))
        return false;
    // The table holds one row.
    if (count != 1)
        return fail(why, COUNT, language, name);
    Publishing_Values v;
    v.enabled = r.Bool();
    v.host = r.Text();
    v.port = r.I32();
    v.tls = r.I32();
    v.ca_file = r.Text();
    v.username = r.Text();
    v.password = r.Text();
    v.site_id = r.Text();
    v.topic_prefix = r.Text();
    // With a single entry the end of the reads is also the end of the payload, so one test covers
    // both too few and too many bytes.
    if (!r.Ok() || !r.At_End())
        return fail(why, SHORT, language, name);
    *values = v;
    return true;
}

// Built at the first call and kept until the program ends, so the pointers that Find returns stay
// valid. The lambdas capture nothing, which is what lets them be stored as plain function
// pointers.
const QVector<Config_Section> &Config_Sections::All() {
    static const QVector<Config_Section> sections{
        {kOperators,
         [](const Config_Contents &c) { return Encode_Operators(c.operators, c.operator_passwords); },
         [](const QByteArray &p, Config_Contents &c, QString *why, int language) {
             // Fills the operators but leaves operator_passwords alone: after a read, whether a
             // hash came along shows only in each record's own password_hash.
             return Decode_Operators(p, &c.operators, why, language);
         }},
        {kSettings, [](const Config_Contents &c) { return Encode_Settings(c.extra_settings); },
         [](const QByteArray &p, Config_Contents &c, QString *why, int language) {
             return Decode_Settings(p, &c.extra_settings, why, language);
         }},
        {Alarm_Rules_Section::kName,
         [](const Config_Contents &c) { return Alarm_Rules_Section::Encode(c.alarm_rules); },
         [](const QByteArray &p, Config_Contents &c, QString *why, int language) {
             return Alarm_Rules_Section::Decode(p, &c.alarm_rules, why, language);
         }},
        {kPublishing, [](const Config_Contents &c) { return Encode_Publishing(c.publishing); },
         [](const QByteArray &p, Config_Contents &c, QString *why, int language) {
             return Decode_Publishing(p, &c.publishing, why, language);
         }},
    };
    return sections;
}

// Null for a name not in the table, which is how a reader can tell a section it has to skip.
const Config_Section *Config_Sections::Find(const QString &name) {
    for (const Config_Section &s : All()) {
        if (name == QLatin1String(s.name))
            return &s;
    }
    return nullptr;
}
