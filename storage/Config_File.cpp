#include "storage/Config_File.h"

#include "base/Language_Text.h"
#include "storage/Admin_Password.h"
#include "storage/Config_Sections.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <unistd.h>

const char *const Config_File::kMarker = "2.6";
const char *const Config_File::kSectionsMarker = "12";
const char *const Config_File::kTrailerMarker = "SHA-256";

namespace {
using Triple = Language_Text::Triple;
using Language_Text::Pick;

// The least a room (ID, text length) and a device (three text lengths, four ints, two floats,
// one bool) take in the file; a count needing more than the rest of the file is not believed.
constexpr qint64 kMinRoomBytes = 4 + 4;
constexpr qint64 kMinDeviceBytes = 3 * 4 + 4 * 4 + 2 * 4 + 1;
constexpr int kHashBytes = 32;

Triple SHORT = {"the file ends early or is corrupt", "il file termina prima del previsto o è corrotto",
                "die Datei endet zu früh oder ist beschädigt"};
Triple ROOM_COUNT = {"the number of rooms (%1) cannot be right",
                     "il numero di stanze (%1) non può essere giusto",
                     "die Anzahl der Räume (%1) kann nicht stimmen"};
Triple DEVICE_COUNT = {"the number of devices (%1) cannot be right",
                       "il numero di dispositivi (%1) non può essere giusto",
                       "die Anzahl der Geräte (%1) kann nicht stimmen"};
Triple TOO_MANY_ROOMS = {"more than %2 rooms (%1)", "più di %2 stanze (%1)", "mehr als %2 Räume (%1)"};
Triple TOO_MANY_DEVICES = {"more than %2 devices (%1)", "più di %2 dispositivi (%1)",
                           "mehr als %2 Geräte (%1)"};
Triple TEXT_TOO_LONG = {"a text longer than %1 characters", "un testo più lungo di %1 caratteri",
                        "ein Text länger als %1 Zeichen"};
Triple ROOM_TWICE = {"room ID %1 appears twice", "l'ID stanza %1 compare due volte",
                     "die Raum-ID %1 kommt zweimal vor"};
Triple DEVICE_TWICE = {"device ID %1 appears twice", "l'ID dispositivo %1 compare due volte",
                       "die Geräte-ID %1 kommt zweimal vor"};
Triple EXTRA_BYTES = {"unknown data after the device list", "dati sconosciuti dopo l'elenco dei dispositivi",
                      "unbekannte Daten nach der Geräteliste"};
Triple SECTION_COUNT = {"the number of sections (%1) cannot be right",
                        "il numero di sezioni (%1) non può essere giusto",
                        "die Anzahl der Abschnitte (%1) kann nicht stimmen"};
Triple SECTION_SIZE = {"the size of the section \"%1\" cannot be right",
                       "la dimensione della sezione \"%1\" non può essere giusta",
                       "die Größe des Abschnitts \"%1\" kann nicht stimmen"};
Triple SECTION_TWICE = {"the section \"%1\" appears twice", "la sezione \"%1\" compare due volte",
                        "der Abschnitt \"%1\" kommt zweimal vor"};
Triple NO_TRAILER = {"the checksum after the sections is missing", "manca il checksum dopo le sezioni",
                     "die Prüfsumme nach den Abschnitten fehlt"};
Triple CHECKSUM = {"its checksum does not match its contents", "il suo checksum non corrisponde al contenuto",
                   "ihre Prüfsumme passt nicht zum Inhalt"};

// Reads field by field and keeps the first reason a field could not be taken; once one is kept
// every later read gives an empty value.
class Reader {
public:
    Reader(QIODevice &in, int language) : s_(&in), language_(language) {
        s_.setVersion(Config_File::kStreamVersion);
    }

    bool Ok() {
        if (why_.isEmpty() && s_.status() != QDataStream::Ok)
            why_ = Pick(SHORT, language_);
        return why_.isEmpty();
    }
    bool Fail(Triple &text, qint64 a = 0, qint64 b = 0) {
        if (Ok()) {
            const QString t = Pick(text, language_);
            why_ = t.contains(QLatin1String("%2"))   ? t.arg(a).arg(b)
                   : t.contains(QLatin1String("%1")) ? t.arg(a)
                                                     : t;
        }
        return false;
    }
    bool Fail_Named(Triple &text, const QString &name) {
        if (Ok())
            why_ = Pick(text, language_).arg(name);
        return false;
    }
    void Take(const QString &why) {
        if (Ok())
            why_ = why;
    }
    const QString &Why() const { return why_; }

    // A text whose length is checked before any of it is read.
    QString Text() {
        quint32 bytes = 0;
        s_ >> bytes;
        if (!Ok() || bytes == 0xFFFFFFFFu)
            return QStringLiteral("");
        if (bytes > quint32(2 * Config_File::kMaxTextChars)) {
            Fail(TEXT_TOO_LONG, Config_File::kMaxTextChars);
            return QStringLiteral("");
        }
        if (bytes % 2 != 0) {
            s_.setStatus(QDataStream::ReadCorruptData);
            return QStringLiteral("");
        }
        QByteArray raw(int(bytes), Qt::Uninitialized);
        if (s_.readRawData(raw.data(), int(bytes)) != int(bytes)) {
            s_.setStatus(QDataStream::ReadPastEnd);
            return QStringLiteral("");
        }
        QString text(int(bytes / 2), Qt::Uninitialized);
        for (int i = 0; i < text.size(); ++i)
            text[i] = QChar(qFromBigEndian<quint16>(raw.constData() + 2 * i));
        return text;
    }
    qint32 Int() {
        qint32 v = 0;
        s_ >> v;
        return Ok() ? v : 0;
    }
    bool Bool() {
        bool v = false;
        s_ >> v;
        return Ok() && v;
    }
    float Float() {
        float v = 0;
        s_ >> v;
        return Ok() ? v : 0;
    }
    QTime Time() {
        QTime t;
        s_ >> t;
        return Ok() ? t : QTime();
    }
    // A byte array of at most `limit` bytes; null when its length says so (or cannot be right).
    QByteArray Payload(qint64 limit, const QString &name) {
        quint32 size = 0;
        s_ >> size;
        if (!Ok() || size == 0xFFFFFFFFu)
            return QByteArray();
        if (qint64(size) > limit) {
            Fail_Named(SECTION_SIZE, name);
            return QByteArray();
        }
        QByteArray raw(int(size), Qt::Uninitialized);
        if (s_.readRawData(raw.data(), int(size)) != int(size))
            s_.setStatus(QDataStream::ReadPastEnd);
        return Ok() ? raw : QByteArray();
    }
    QByteArray Bytes(int expected) {
        quint32 size = 0;
        s_ >> size;
        if (!Ok() || size != quint32(expected)) {
            Fail(EXTRA_BYTES);
            return QByteArray();
        }
        QByteArray raw(expected, Qt::Uninitialized);
        if (s_.readRawData(raw.data(), expected) != expected)
            s_.setStatus(QDataStream::ReadPastEnd);
        return Ok() ? raw : QByteArray();
    }

private:
    QDataStream s_;
    int language_;
    QString why_;
};

// SHA-256 of `length` bytes of `in` from `start`, read in pieces.
QByteArray hashOf(QIODevice &in, qint64 start, qint64 length) {
    if (!in.seek(start))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece;
    while (length > 0) {
        piece = in.read(qMin<qint64>(length, 64 * 1024));
        if (piece.isEmpty())
            return QByteArray();
        hash.addData(piece);
        length -= piece.size();
    }
    return hash.result();
}

} // namespace

QByteArray Config_File::Encode(const Config_Contents &c) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream s(&buffer);
    s.setVersion(kStreamVersion);
    const Settings_Values &v = c.settings;
    s << QString::fromLatin1(kMarker);
    s << v.nome_centrale << qint32(v.language_index) << qint32(v.sound_active) << v.password_admin;
    s << qint32(v.email_1_active) << v.email_1_adress << qint32(v.email_2_active) << v.email_2_adress
      << qint32(v.email_3_active) << v.email_3_adress;
    s << v.smtp_server_name << qint32(v.smtp_server_port) << qint32(v.smtp_type_connection)
      << v.smtp_user_name << v.smtp_password;
    const Admin_Live_Settings &a = c.admin;
    s << a.send_offline_email << a.daily_report << a.report_is_pdf << a.time1_enabled << a.time2_enabled
      << a.report_time_1 << a.report_time_2;
    s << qint32(c.rooms.size());
    for (const Room_Entry &r : c.rooms)
        s << qint32(r.id) << r.name;
    s << qint32(c.devices.size());
    for (const Refrigerator_Record &d : c.devices) {
        s << d.name << d.description << d.ip_address << qint32(d.id) << qint32(d.room_id) << qint32(d.model)
          << qint32(d.mb_address) << d.high_limit << d.low_limit << d.door_alarm_enabled;
    }
    const QVector<Config_Section> &sections = Config_Sections::All();
    s << QString::fromLatin1(kSectionsMarker) << qint32(sections.size());
    for (const Config_Section &section : sections)
        s << QString::fromLatin1(section.name) << section.encode(c);
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    s << QString::fromLatin1(kTrailerMarker) << hash;
    return bytes;
}

bool Config_File::Write(QIODevice &out, const Config_Contents &c) {
    const QByteArray bytes = Encode(c);
    return out.write(bytes) == bytes.size();
}

Config_File::Read_Result Config_File::Read(QIODevice &in, Config_Contents &contents, QString *why,
                                           int language) {
    const qint64 start = in.pos();
    Reader r(in, language);
    auto damaged = [&r, why]() {
        r.Ok();
        if (why)
            *why = r.Why();
        return Read_Result::Damaged;
    };

    const QString marker = r.Text();
    if (!r.Ok())
        return damaged();
    if (marker != QLatin1String(kMarker))
        return Read_Result::Wrong_Version;

    Config_Contents c;
    Settings_Values &v = c.settings;
    v.nome_centrale = r.Text();
    v.language_index = r.Int();
    v.sound_active = r.Int();
    v.password_admin = r.Text();
    v.email_1_active = r.Int();
    v.email_1_adress = r.Text();
    v.email_2_active = r.Int();
    v.email_2_adress = r.Text();
    v.email_3_active = r.Int();
    v.email_3_adress = r.Text();
    v.smtp_server_name = r.Text();
    v.smtp_server_port = r.Int();
    v.smtp_type_connection = r.Int();
    v.smtp_user_name = r.Text();
    v.smtp_password = r.Text();
    Admin_Live_Settings &a = c.admin;
    a.send_offline_email = r.Bool();
    a.daily_report = r.Bool();
    a.report_is_pdf = r.Bool();
    a.time1_enabled = r.Bool();
    a.time2_enabled = r.Bool();
    a.report_time_1 = r.Time();
    a.report_time_2 = r.Time();

    const qint32 rooms = r.Int();
    if (!r.Ok())
        return damaged();
    if (rooms > kMaxEntries) {
        r.Fail(TOO_MANY_ROOMS, rooms, kMaxEntries);
        return damaged();
    }
    if (rooms < 0 || rooms > in.bytesAvailable() / kMinRoomBytes) {
        r.Fail(ROOM_COUNT, rooms);
        return damaged();
    }
    QSet<qint32> roomIds;
    c.rooms.reserve(rooms);
    for (qint32 i = 0; i < rooms; ++i) {
        Room_Entry room;
        room.id = r.Int();
        room.name = r.Text();
        room.state = 3;
        if (!r.Ok())
            return damaged();
        if (roomIds.contains(room.id)) {
            r.Fail(ROOM_TWICE, room.id);
            return damaged();
        }
        roomIds.insert(room.id);
        c.rooms.append(room);
    }

    const qint32 devices = r.Int();
    if (!r.Ok())
        return damaged();
    if (devices > kMaxEntries) {
        r.Fail(TOO_MANY_DEVICES, devices, kMaxEntries);
        return damaged();
    }
    if (devices < 0 || devices > in.bytesAvailable() / kMinDeviceBytes) {
        r.Fail(DEVICE_COUNT, devices);
        return damaged();
    }
    QSet<qint32> deviceIds;
    c.devices.reserve(devices);
    for (qint32 i = 0; i < devices; ++i) {
        Refrigerator_Record d;
        d.name = r.Text();
        d.description = r.Text();
        d.ip_address = r.Text();
        d.id = r.Int();
        d.room_id = r.Int();
        d.model = r.Int();
        d.mb_address = r.Int();
        d.high_limit = r.Float();
        d.low_limit = r.Float();
        d.door_alarm_enabled = r.Bool();
        if (!r.Ok())
            return damaged();
        if (deviceIds.contains(d.id)) {
            r.Fail(DEVICE_TWICE, d.id);
            return damaged();
        }
        deviceIds.insert(d.id);
        c.devices.append(std::move(d));
    }

    // Nothing more (an older file), the trailer, or the sections and then the trailer.
    const auto encodedText = [](const char *text) {
        QByteArray b;
        QDataStream t(&b, QIODevice::WriteOnly);
        t.setVersion(kStreamVersion);
        t << QString::fromLatin1(text);
        return b;
    };
    static const QByteArray kSectionsStart = encodedText(kSectionsMarker);
    static const QByteArray kTrailerStart = encodedText(kTrailerMarker);
    constexpr qint64 kTrailerBytes = 4 + 2 * 7 + 4 + kHashBytes;
    QVector<QPair<QString, QByteArray>> payloads;
    if (in.peek(kSectionsStart.size()) == kSectionsStart) {
        r.Text();
        const qint32 count = r.Int();
        if (!r.Ok())
            return damaged();
        if (count < 0 || count > kMaxSections || count > in.bytesAvailable() / 8) {
            r.Fail(SECTION_COUNT, count);
            return damaged();
        }
        QSet<QString> seen;
        for (qint32 i = 0; i < count; ++i) {
            const QString name = r.Text();
            const QByteArray payload = r.Payload(in.bytesAvailable(), name);
            if (!r.Ok())
                return damaged();
            if (seen.contains(name)) {
                r.Fail_Named(SECTION_TWICE, name);
                return damaged();
            }
            seen.insert(name);
            payloads.append({name, payload});
        }
        // What has sections was written with a checksum.
        if (in.peek(kTrailerStart.size()) != kTrailerStart) {
            r.Fail(NO_TRAILER);
            return damaged();
        }
    }
    const qint64 fieldsEnd = in.pos();
    if (!in.atEnd() &&
        (in.bytesAvailable() != kTrailerBytes || in.peek(kTrailerStart.size()) != kTrailerStart)) {
        r.Fail(EXTRA_BYTES);
        return damaged();
    }
    if (!in.atEnd()) {
        const QString trailer = r.Text();
        if (!r.Ok() || trailer != QLatin1String(kTrailerMarker)) {
            r.Fail(EXTRA_BYTES);
            return damaged();
        }
        const QByteArray stored = r.Bytes(kHashBytes);
        if (!r.Ok())
            return damaged();
        if (!in.atEnd()) {
            r.Fail(EXTRA_BYTES);
            return damaged();
        }
        if (hashOf(in, start, fieldsEnd - start) != stored) {
            r.Fail(CHECKSUM);
            return damaged();
        }
    }
    // The sections once the checksum says they are as written; one of a later version is skipped,
    // so what this version knows still loads.
    for (const auto &p : payloads) {
        const Config_Section *known = Config_Sections::Find(p.first);
        if (!known)
            continue;
        QString sectionWhy;
        if (!known->decode(p.second, c, &sectionWhy, language)) {
            r.Take(sectionWhy);
            return damaged();
        }
        c.sections.insert(p.first);
    }
    contents = std::move(c);
    return Read_Result::Ok;
}

QString Config_File::Password_To_Store(const QString &loaded, const QString &current) {
    if (loaded.isEmpty())
        return current;
    return Admin_Password::Is_Hashed(loaded) ? loaded : Admin_Password::Hash(loaded);
}

QString Config_File::Save_Name(const QString &typed) {
    return QFileInfo(typed).suffix().isEmpty() ? typed + QStringLiteral(".cfg") : typed;
}

bool Config_File::Save(const QString &path, const Config_Contents &contents, bool *madePrivate, bool *opened,
                       QString *error) {
    QSaveFile file(path);
    *madePrivate = false;
    // Unbuffered: a write the disk refuses is seen at once and the rename is refused with it.
    *opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!*opened) {
        *error = file.errorString();
        return false;
    }
    *madePrivate = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!Write(file, contents) || !file.flush()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (file.handle() >= 0 && ::fsync(file.handle()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}
