/*
 * Turns a configuration into a byte stream and back, and saves it so that a failed save leaves the
 * old file in place. The stream is a version marker, the settings, the rooms, the devices, named
 * sections and a trailer with a SHA-256 of what precedes it. Encode and Read must name the fields
 * in the same order with the same types, since nothing in the stream tells one field from the
 * next. Read works through a Bounded_Reader, whose first failure becomes the reason given to the
 * user, and hands the contents over once everything has passed.
 */
#include "storage/Config_File.h"

#include "base/Language_Text.h"
#include "storage/Admin_Password.h"
#include "storage/Bounded_Reader.h"
#include "storage/Config_Sections.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>
#include <QSet>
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
// That is 12 + 16 + 8 + 1 = 37 bytes, so with 370 bytes left a count of 10 is believed and 11 is
// not. Stream version 11 writes a float in 4 bytes; a change of version or of the device fields
// must be followed here.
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

// The first failure of `r` in the language; empty while it has none.
QString reasonOf(const Bounded_Reader &r, int language) {
    switch (r.Failed()) {
    case Bounded_Reader::Failure::None:
        return QString();
    case Bounded_Reader::Failure::Refused:
        return r.Why();
    case Bounded_Reader::Failure::Text_Too_Long:
        return Pick(TEXT_TOO_LONG, language).arg(Config_File::kMaxTextChars);
    case Bounded_Reader::Failure::Short:
        break;
    }
    return Pick(SHORT, language);
}

// Refuses with `text` (its %1 and %2 filled in) unless `r` failed already.
bool refuse(Bounded_Reader &r, Triple &text, int language, qint64 a = 0, qint64 b = 0) {
    // Chained arg() calls fill the lowest placeholder first, so `a` goes to %1 and `b` to %2 even
    // where %2 stands first in the text, as in "more than %2 rooms (%1)".
    const QString t = Pick(text, language);
    r.Refuse(t.contains(QLatin1String("%2"))   ? t.arg(a).arg(b)
             : t.contains(QLatin1String("%1")) ? t.arg(a)
                                               : t);
    return false;
}

// A section's payload: a byte array of at most `limit` bytes; null when its length says so.
QByteArray payloadOf(Bounded_Reader &r, qint64 limit, const QString &name, int language) {
    // The length 0xFFFFFFFF marks a null byte array. It gives a null payload without a failure, so
    // the caller has to ask r.Ok() to tell it from a bad size.
    const quint32 size = r.U32();
    if (!r.Ok() || size == 0xFFFFFFFFu)
        return QByteArray();
    if (qint64(size) > limit) {
        r.Refuse(Pick(SECTION_SIZE, language).arg(name));
        return QByteArray();
    }
    return r.Raw(size);
}

// SHA-256 of `length` bytes of `in` from `start`, read in pieces.
QByteArray hashOf(QIODevice &in, qint64 start, qint64 length) {
    // This moves the device's position. A seek or read that fails gives an empty result, which
    // cannot equal a stored hash of 32 bytes.
    if (!in.seek(start))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray piece;
    while (length > 0) {
        // For 100000 bytes this reads 65536 and then 34464, so memory use does not grow with the
        // file.
        piece = in.read(qMin<qint64>(length, 64 * 1024));
        if (piece.isEmpty())
            return QByteArray();
        // A read may give less than was asked for, so the count goes down by what really came.
        hash.addData(piece);
        length -= piece.size();
    }
    return hash.result();
}

} // namespace

// Builds the whole stream in memory, because the hash at the end needs all the bytes before it. A
// field added in the middle would shift what follows and make existing files unreadable under the
// same marker.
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
    // Each section goes out as a name and a byte array with its own length, which lets Read step
    // over a section it does not know.
    const QVector<Config_Section> &sections = Config_Sections::All();
    s << QString::fromLatin1(kSectionsMarker) << qint32(sections.size());
    for (const Config_Section &section : sections)
        s << QString::fromLatin1(section.name) << section.encode(c);
    // Taken before the trailer is written, so it covers the bytes from the version marker to the
    // last section. Read hashes the same span.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
    s << QString::fromLatin1(kTrailerMarker) << hash;
    return bytes;
}

bool Config_File::Write(QIODevice &out, const Config_Contents &c) {
    const QByteArray bytes = Encode(c);
    // A short write counts as a failure, just as an error does.
    return out.write(bytes) == bytes.size();
}

// On anything but Ok the caller's `contents` stay untouched. `why` may be null and is filled for
// Damaged alone, not for Wrong_Version. The device must be seekable, since checking the hash goes
// back to the start.
Config_File::Read_Result Config_File::Read(QIODevice &in, Config_Contents &contents, QString *why,
                                           int language) {
    // The stream may begin at a position other than 0, and the hash has to start from the same
    // place.
    const qint64 start = in.pos();
    Bounded_Reader r(in);
    // The reason comes from the reader's state, so a refusal has to be recorded in `r` before this
    // is called.
    auto damaged = [&r, why, language]() {
        if (why)
            *why = reasonOf(r, language);
        return Read_Result::Damaged;
    };

    const QString marker = r.Text();
    if (!r.Ok())
        return damaged();
    if (marker != QLatin1String(kMarker))
        return Read_Result::Wrong_Version;

    // Everything is read into a local copy, so a failure halfway leaves no mixture of old and new
    // values.
    Config_Contents c;
    Settings_Values &v = c.settings;
    // These reads are not checked one by one: after a failure the reader gives empty values, and
    // the test after the room count catches it for the whole block.
    v.nome_centrale = r.Text();
    v.language_index = r.I32();
    v.sound_active = r.I32();
    v.password_admin = r.Text();
    v.email_1_active = r.I32();
    v.email_1_adress = r.Text();
    v.email_2_active = r.I32();
    v.email_2_adress = r.Text();
    v.email_3_active = r.I32();
    v.email_3_adress = r.Text();
    v.smtp_server_name = r.Text();
    v.smtp_server_port = r.I32();
    v.smtp_type_connection = r.I32();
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

    const qint32 rooms = r.I32();
    if (!r.Ok())
        return damaged();
    if (rooms > kMaxEntries) {
        refuse(r, TOO_MANY_ROOMS, language, rooms, kMaxEntries);
        return damaged();
    }
    // Dividing what is left avoids an overflow that multiplying the count could bring: 80 bytes
    // left allow 10 rooms. It has to come before reserve(), which would otherwise take memory for
    // a count the file cannot hold.
    if (rooms < 0 || rooms > in.bytesAvailable() / kMinRoomBytes) {
        refuse(r, ROOM_COUNT, language, rooms);
        return damaged();
    }
    QSet<qint32> roomIds;
    c.rooms.reserve(rooms);
    for (qint32 i = 0; i < rooms; ++i) {
        Room_Entry room;
        room.id = r.I32();
        room.name = r.Text();
        // The state is not in the file, as Encode writes just the ID and name, so it is set here.
        room.state = 3;
        if (!r.Ok())
            return damaged();
        if (roomIds.contains(room.id)) {
            refuse(r, ROOM_TWICE, language, room.id);
            return damaged();
        }
        roomIds.insert(room.id);
        c.rooms.append(room);
    }

    const qint32 devices = r.I32();
    if (!r.Ok())
        return damaged();
    if (devices > kMaxEntries) {
        refuse(r, TOO_MANY_DEVICES, language, devices, kMaxEntries);
        return damaged();
    }
    if (devices < 0 || devices > in.bytesAvailable() / kMinDeviceBytes) {
        refuse(r, DEVICE_COUNT, language, devices);
        return damaged();
    }
    QSet<qint32> deviceIds;
    c.devices.reserve(devices);
    for (qint32 i = 0; i < devices; ++i) {
        Refrigerator_Record d;
        d.name = r.Text();
        d.description = r.Text();
        d.ip_address = r.Text();
        d.id = r.I32();
        d.room_id = r.I32();
        d.model = r.I32();
        d.mb_address = r.I32();
        d.high_limit = r.Float();
        d.low_limit = r.Float();
        d.door_alarm_enabled = r.Bool();
        // Tested before the ID is used: after a failure the ID reads as 0 and says nothing about
        // the device.
        if (!r.Ok())
            return damaged();
        if (deviceIds.contains(d.id)) {
            refuse(r, DEVICE_TWICE, language, d.id);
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
    // The marker's length and its 7 characters, then the hash's length and the hash: 4 + 14 + 4 +
    // 32 = 54 bytes.
    constexpr qint64 kTrailerBytes = 4 + 2 * 7 + 4 + kHashBytes;
    QVector<QPair<QString, QByteArray>> payloads;
    if (in.peek(kSectionsStart.size()) == kSectionsStart) {
        r.Text();
        const qint32 count = r.I32();
        if (!r.Ok())
            return damaged();
        // A section takes at least 8 bytes, the length of its name and that of its payload, so 40
        // bytes left allow at most 5.
        if (count < 0 || count > kMaxSections || count > in.bytesAvailable() / 8) {
            refuse(r, SECTION_COUNT, language, count);
            return damaged();
        }
        QSet<QString> seen;
        for (qint32 i = 0; i < count; ++i) {
            const QString name = r.Text();
            const QByteArray payload = payloadOf(r, in.bytesAvailable(), name, language);
            if (!r.Ok())
                return damaged();
            // Names are compared whether or not this version knows them, so a repeated unknown
            // section is refused too.
            if (seen.contains(name)) {
                r.Refuse(Pick(SECTION_TWICE, language).arg(name));
                return damaged();
            }
            seen.insert(name);
            payloads.append({name, payload});
        }
        // What has sections was written with a checksum.
        if (in.peek(kTrailerStart.size()) != kTrailerStart) {
            refuse(r, NO_TRAILER, language);
            return damaged();
        }
    }
    // Marks the end of the hashed span; it must be taken before the trailer is read.
    const qint64 fieldsEnd = in.pos();
    // What is left must be nothing or exactly one trailer. A file that ends here has no checksum
    // to compare and goes straight on to the sections, of which it has none.
    if (!in.atEnd() &&
        (in.bytesAvailable() != kTrailerBytes || in.peek(kTrailerStart.size()) != kTrailerStart)) {
        refuse(r, EXTRA_BYTES, language);
        return damaged();
    }
    if (!in.atEnd()) {
        const QString trailer = r.Text();
        if (!r.Ok() || trailer != QLatin1String(kTrailerMarker)) {
            refuse(r, EXTRA_BYTES, language);
            return damaged();
        }
        // The hash was written as a byte array, so its length comes first and must be 32.
        if (r.U32() != quint32(kHashBytes) || !r.Ok()) {
            refuse(r, EXTRA_BYTES, language);
            return damaged();
        }
        const QByteArray stored = r.Raw(kHashBytes);
        if (!r.Ok())
            return damaged();
        if (!in.atEnd()) {
            refuse(r, EXTRA_BYTES, language);
            return damaged();
        }
        // The whole trailer has been read by now, so moving the position does no harm; the
        // sections are decoded from the payloads in memory.
        if (hashOf(in, start, fieldsEnd - start) != stored) {
            refuse(r, CHECKSUM, language);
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
        // Decoding writes into the local `c`, so a section that fails also leaves the caller's
        // contents as they were.
        if (!known->decode(p.second, c, &sectionWhy, language)) {
            r.Refuse(sectionWhy);
            return damaged();
        }
        // Records the sections that were present and decoded, so a caller can tell them from those
        // the file did not have.
        c.sections.insert(p.first);
    }
    // The one place where the caller's contents change, after the last check that can fail.
    contents = std::move(c);
    return Read_Result::Ok;
}

// An empty loaded password keeps `current`, a hash is kept as it is, and a clear password is
// hashed, so it is not stored as it stood in the file.
QString Config_File::Password_To_Store(const QString &loaded, const QString &current) {
    if (loaded.isEmpty())
        return current;
    return Admin_Password::Is_Hashed(loaded) ? loaded : Admin_Password::Hash(loaded);
}

QString Config_File::Save_Name(const QString &typed) {
    // "plant" becomes "plant.cfg", while "plant.bak" keeps the ending that was typed.
    return QFileInfo(typed).suffix().isEmpty() ? typed + QStringLiteral(".cfg") : typed;
}

// The three pointers must not be null. `madePrivate` reports whether the permissions could be
// narrowed; a failure there does not stop the save. `error` is set just when the result is false.
bool Config_File::Save(const QString &path, const Config_Contents &contents, bool *madePrivate, bool *opened,
                       QString *error) {
    // QSaveFile writes to a temporary file and renames it over `path` in commit(), so until then a
    // file already there keeps its old contents.
    QSaveFile file(path);
    *madePrivate = false;
    // Unbuffered: a write the disk refuses is seen at once and the rename is refused with it.
    *opened = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!*opened) {
        *error = file.errorString();
        return false;
    }
    *madePrivate = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The permissions are narrowed before this first write, so the passwords are not written
    // before that has been tried.
    if (!Write(file, contents) || !file.flush()) {
        *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    // The data is forced to the disk before the rename; otherwise a power cut could leave the new
    // name on a file whose contents never arrived. errno is read first, before cancelWriting() can
    // change it.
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
