/*
 * Finds the first value of a configuration that breaks a rule and words it for the user in one of
 * three languages. First_Bad_Field walks the contents and stops at the first refusal, handing back
 * a field and, for a room, device or alarm rule, its position. Describe takes that result and
 * looks the value up again, so it needs the same contents, unchanged since the check. Normalise is
 * a separate step that rewrites addresses and report times in place, while the other two leave the
 * contents as they are.
 */
#include "storage/Config_Check.h"

#include "base/Ipv4_Text.h"
#include "base/Language_Text.h"
#include "notify/Mail_Address.h"
#include "storage/Admin_Password.h"
#include "storage/Alarm_Rule_Check.h"
#include "storage/Publishing_Settings.h"
#include "storage/Settings_Store.h"

#include <QSet>
#include <cmath>

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

Triple ROOM = {"Room %1", "Stanza %1", "Raum %1"};
Triple DEVICE = {"Device %1", "Dispositivo %1", "Gerät %1"};
Triple PUBLISHING = {"Publishing", "Pubblicazione", "Veröffentlichung"};

// Gives the label of a field, or null for NONE and ALARM_RULE. The labels are function statics, so
// the pointer stays valid after the return. A new Field needs a case here, or Describe gives an
// empty text for it.
Triple *fieldName(Config_Check::Field field) {
    static Triple SITE_NAME = {"Site Name", "Nome Impianto", "Überwachungssystem"};
    static Triple LANGUAGE = {"Language", "Lingua", "Sprache"};
    static Triple SMTP_PORT = {"SMTP Server Port", "Porta SMTP Server", "SMTP-Server-Port"};
    static Triple CONNECTION_TYPE = {"SMTP Connection Type", "Tipo Connessione SMTP", "SMTP-Verbindungstyp"};
    static Triple SMTP_USER = {"SMTP User Name", "Nome Utente SMTP", "SMTP-Benutzername"};
    static Triple RECIPIENT = {"E-Mail %1", "E-Mail %1", "E-Mail %1"};
    static Triple ADMIN_PASSWORD = {"Admin Password", "Password Amministratore", "Administrator-Passwort"};
    static Triple ID = {"ID", "ID", "ID"};
    static Triple NAME = {"Name", "Nome", "Name"};
    static Triple DESCRIPTION = {"Description", "Descrizione", "Beschreibung"};
    static Triple IP = {"IP Address", "Indirizzo IP", "IP-Adresse"};
    static Triple DEVICE_ROOM = {"Room ID", "ID Stanza", "Raum-ID"};
    static Triple MODEL = {"Model", "Modello", "Modell"};
    static Triple MB = {"MB Address", "Indirizzo ModBus", "MB-Adresse"};
    static Triple LIMITS = {"High and Low Limit", "Limite Superiore e Inferiore", "Ober- und Untergrenze"};
    static Triple BROKER = {"Broker", "Broker", "Broker"};
    static Triple PORT = {"Port", "Porta", "Port"};
    static Triple TLS = {"TLS", "TLS", "TLS"};
    static Triple SITE_ID = {"Site id", "Id sito", "Standort-ID"};
    static Triple PREFIX = {"Topic prefix", "Prefisso topic", "Topic-Präfix"};
    switch (field) {
    case Config_Check::SITE_NAME:
        return &SITE_NAME;
    case Config_Check::LANGUAGE:
        return &LANGUAGE;
    case Config_Check::SMTP_PORT:
        return &SMTP_PORT;
    case Config_Check::CONNECTION_TYPE:
        return &CONNECTION_TYPE;
    case Config_Check::SMTP_USER:
        return &SMTP_USER;
    // The three recipients share one label, whose %1 Describe fills with the recipient's number.
    case Config_Check::RECIPIENT_1:
    case Config_Check::RECIPIENT_2:
    case Config_Check::RECIPIENT_3:
        return &RECIPIENT;
    case Config_Check::ADMIN_PASSWORD:
        return &ADMIN_PASSWORD;
    case Config_Check::ROOM_ID:
    case Config_Check::DEVICE_ID:
        return &ID;
    case Config_Check::ROOM_NAME:
    case Config_Check::DEVICE_NAME:
        return &NAME;
    case Config_Check::DEVICE_DESCRIPTION:
        return &DESCRIPTION;
    case Config_Check::DEVICE_IP:
        return &IP;
    case Config_Check::DEVICE_ROOM:
        return &DEVICE_ROOM;
    case Config_Check::DEVICE_MODEL:
        return &MODEL;
    case Config_Check::DEVICE_MB_ADDRESS:
        return &MB;
    case Config_Check::DEVICE_LIMITS:
        return &LIMITS;
    case Config_Check::PUBLISHING_HOST:
        return &BROKER;
    case Config_Check::PUBLISHING_PORT:
        return &PORT;
    case Config_Check::PUBLISHING_TLS:
        return &TLS;
    case Config_Check::PUBLISHING_SITE_ID:
        return &SITE_ID;
    case Config_Check::PUBLISHING_PREFIX:
        return &PREFIX;
    case Config_Check::ALARM_RULE:
    case Config_Check::NONE:
        break;
    }
    return nullptr;
}

bool hasControl(const QString &text) {
    for (const QChar c : text) {
        // This is the Unicode category Cc, so a tab and U+007F count as well as a line feed.
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A name as the dialogs take it: not blank, and no line break or other control character (which
// no entry field can type).
bool badName(const QString &text) {
    // The control test runs on the untrimmed text: a name ending in a line feed is refused, though
    // trimming would have removed it.
    return text.trimmed().isEmpty() || hasControl(text);
}

// A name as a box can show it: at most 40 characters.
QString quoted(const QString &name) {
    // A name of 41 characters gives its first 39 and the ellipsis; one of exactly 40 is shown
    // whole.
    const QString shown = name.size() > 40 ? name.left(39) + QChar(0x2026) : name;
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

// An empty password keeps the current one and a clear one (older files) is hashed; a value that
// claims to be a hash must be one that can be matched.
bool passwordUsable(const QString &stored) {
    // A clear password passes by the first test, so Is_Well_Formed decides just for a value that
    // looks hashed.
    return !Admin_Password::Looks_Hashed(stored) || Admin_Password::Is_Well_Formed(stored);
}
} // namespace

void Config_Check::Normalise(Config_Contents &c) {
    for (Refrigerator_Record &d : c.devices) {
        // An address that cannot be normalised gives an empty text and stays as it was, so
        // First_Bad_Field can still refuse it afterwards.
        const QString plain = Ipv4_Text::Normalised(d.ip_address);
        if (!plain.isEmpty())
            d.ip_address = plain;
    }
    if (!c.admin.report_time_1.isValid())
        c.admin.report_time_1 = Settings_Store::Default_Report_Time(1);
    if (!c.admin.report_time_2.isValid())
        c.admin.report_time_2 = Settings_Store::Default_Report_Time(2);
}

bool Config_Check::Limits_Valid(int model, float high, float low) {
    // NaN and the infinities go first. A comparison with NaN is false, and models other than
    // MODEL_PROBE have no comparison below that could catch one.
    if (!std::isfinite(high) || !std::isfinite(low))
        return false;
    // For a PROBE, high 8 and low 2 pass, while 5 and 5 or 2 and 8 are refused. Another model
    // passes with 2 and 8.
    return model != MODEL_PROBE || low < high;
}

// The order of the checks decides which of several bad values is reported: with a bad language and
// a blank room name the result is LANGUAGE, and the room shows up once the language is right.
Config_Check::Result Config_Check::First_Bad_Field(const Config_Contents &c) {
    const Settings_Values &v = c.settings;
    if (hasControl(v.nome_centrale))
        return {SITE_NAME};
    if (v.language_index < 0 || v.language_index > 2)
        return {LANGUAGE};
    if (!passwordUsable(v.password_admin))
        return {ADMIN_PASSWORD};
    if (!Is_Safe_Mail_Address(v.email_1_adress))
        return {RECIPIENT_1};
    if (!Is_Safe_Mail_Address(v.email_2_adress))
        return {RECIPIENT_2};
    if (!Is_Safe_Mail_Address(v.email_3_adress))
        return {RECIPIENT_3};
    if (v.smtp_server_port < 1 || v.smtp_server_port > 65535)
        return {SMTP_PORT};
    if (v.smtp_type_connection < 0 || v.smtp_type_connection > 2)
        return {CONNECTION_TYPE};
    if (!Is_Safe_Mail_Address(v.smtp_user_name))
        return {SMTP_USER};

    // IDs of the rooms that passed. They are gathered before the device loop because each device's
    // room_id must be among them; with no rooms at all, a device cannot pass.
    QSet<qint32> rooms;
    for (int i = 0; i < c.rooms.size(); ++i) {
        const Room_Entry &r = c.rooms[i];
        if (!Id_Valid(r.id))
            return {ROOM_ID, i};
        if (badName(r.name))
            return {ROOM_NAME, i};
        rooms.insert(r.id);
    }
    for (int i = 0; i < c.devices.size(); ++i) {
        const Refrigerator_Record &d = c.devices[i];
        if (badName(d.name))
            return {DEVICE_NAME, i};
        if (badName(d.description))
            return {DEVICE_DESCRIPTION, i};
        // Here the normalised form serves as a test of validity and is then dropped; storing it is
        // left to Normalise.
        if (Ipv4_Text::Normalised(d.ip_address).isEmpty())
            return {DEVICE_IP, i};
        if (!Id_Valid(d.id))
            return {DEVICE_ID, i};
        if (!rooms.contains(d.room_id))
            return {DEVICE_ROOM, i};
        // A range test, so it relies on MODEL_STANDARD and MODEL_PROBE being the lowest and
        // highest model values. A model added outside them would be refused.
        if (d.model < MODEL_STANDARD || d.model > MODEL_PROBE)
            return {DEVICE_MODEL, i};
        // The unit is checked for MODEL_RTU alone; a device of another model may carry any number
        // here.
        if (d.model == MODEL_RTU && !Mb_Address_Valid(d.mb_address))
            return {DEVICE_MB_ADDRESS, i};
        if (!Limits_Valid(d.model, d.high_limit, d.low_limit))
            return {DEVICE_LIMITS, i};
    }
    // The rules are checked against the device list, so this comes after the devices themselves
    // have passed.
    const Alarm_Rule_Check::File_Result rule = Alarm_Rule_Check::First_Bad_Rule(c.alarm_rules, c.devices);
    if (!rule.Ok())
        return {ALARM_RULE, rule.index};
    // What the publishing dialog refuses, and what the publisher would not start with.
    const Publishing_Values &p = c.publishing;
    // A blank host is refused just while publishing is on. The port, TLS, site id and prefix are
    // checked even when it is off.
    if (p.enabled && p.host.trimmed().isEmpty())
        return {PUBLISHING_HOST};
    if (p.port < 1 || p.port > 65535)
        return {PUBLISHING_PORT};
    if (p.tls != 0 && p.tls != 1)
        return {PUBLISHING_TLS};
    // The site id is judged in its effective form, worked out from the publishing row and the site
    // name, rather than from the stored field alone.
    if (!Publishing_Settings::Site_Id_Problem(Publishing_Settings::Effective_Site_Id(p, v.nome_centrale))
             .isEmpty())
        return {PUBLISHING_SITE_ID};
    if (!Publishing_Settings::Prefix_Problem(p.topic_prefix).isEmpty())
        return {PUBLISHING_PREFIX};
    return {};
}

QString Config_Check::Describe(const Result &r, const Config_Contents &c, int language) {
    // The result holds only the position of the rule, so the rule check runs again to get its full
    // finding.
    if (r.field == ALARM_RULE)
        return Alarm_Rule_Check::Describe(Alarm_Rule_Check::First_Bad_Rule(c.alarm_rules, c.devices),
                                          c.alarm_rules, c.devices, language);
    Triple *name = fieldName(r.field);
    if (!name)
        return QString();
    const QString field = Pick(*name, language);
    const Settings_Values &v = c.settings;
    const QString publishing = Pick(PUBLISHING, language) + QStringLiteral(": ") + field;
    switch (r.field) {
    case PUBLISHING_HOST:
        return publishing;
    case PUBLISHING_PORT:
        return publishing + QStringLiteral(" (%1)").arg(c.publishing.port);
    case PUBLISHING_TLS:
        return publishing + QStringLiteral(" (%1)").arg(c.publishing.tls);
    case PUBLISHING_SITE_ID:
        return publishing + QStringLiteral(" ") + quoted(c.publishing.site_id);
    case PUBLISHING_PREFIX:
        return publishing + QStringLiteral(" ") + quoted(c.publishing.topic_prefix);
    case LANGUAGE:
        return field + QStringLiteral(" (%1)").arg(v.language_index);
    case SMTP_PORT:
        return field + QStringLiteral(" (%1)").arg(v.smtp_server_port);
    case CONNECTION_TYPE:
        return field + QStringLiteral(" (%1)").arg(v.smtp_type_connection);
    case RECIPIENT_1:
    case RECIPIENT_2:
    case RECIPIENT_3:
        // RECIPIENT_1 to RECIPIENT_3 must stay consecutive in the enum: for RECIPIENT_3 the
        // difference is 2 and the label reads "E-Mail 3".
        return field.arg(int(r.field) - int(RECIPIENT_1) + 1);
    case SITE_NAME:
    case SMTP_USER:
    case ADMIN_PASSWORD:
        return field;
    default:
        break;
    }
    if (r.field == ROOM_ID || r.field == ROOM_NAME) {
        // value() gives a default-made room for an index outside the list, so a result that does
        // not fit the contents cannot read past the end.
        const Room_Entry room = c.rooms.value(r.index);
        const QString where = Pick(ROOM, language).arg(r.index + 1);
        if (r.field == ROOM_ID)
            return where + QStringLiteral(" ") + quoted(room.name) + QStringLiteral(": ") + field +
                   QStringLiteral(" (%1)").arg(room.id);
        return where + QStringLiteral(": ") + field;
    }
    // What is left are device fields; an index that fits no device gives the bare label.
    if (r.index < 0 || r.index >= c.devices.size())
        return field;
    const Refrigerator_Record &d = c.devices[r.index];
    QString where = Pick(DEVICE, language).arg(r.index + 1);
    // The name was the first check on a device, so for the other fields it has passed and can be
    // quoted. A refused name may be blank or hold a line break and is left out.
    if (r.field != DEVICE_NAME)
        where += QStringLiteral(" ") + quoted(d.name);
    where += QStringLiteral(": ") + field;
    switch (r.field) {
    case DEVICE_ID:
        // arg() binds to the literal before the + is applied, so a "%1" inside a device name is
        // not filled in by mistake.
        return where + QStringLiteral(" (%1)").arg(d.id);
    case DEVICE_ROOM:
        return where + QStringLiteral(" (%1)").arg(d.room_id);
    case DEVICE_MODEL:
        return where + QStringLiteral(" (%1)").arg(d.model);
    case DEVICE_MB_ADDRESS:
        return where + QStringLiteral(" (%1)").arg(d.mb_address);
    case DEVICE_LIMITS:
        // High comes first, as in the label: limits of 8 and 2 end the text with "(8 / 2)".
        return where + QStringLiteral(" (%1 / %2)").arg(double(d.high_limit)).arg(double(d.low_limit));
    default:
        return where;
    }
}
