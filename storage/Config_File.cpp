#include "storage/Config_File.h"

#include "storage/Admin_Password.h"

#include <QDataStream>
#include <QIODevice>
#include <QSet>

const char *const Config_File::kMarker = "2.6";

namespace {

// The least a room (ID, text length) and a device (three text lengths, four ints, two floats,
// one bool) take in the file; a count needing more than the rest of the file is not believed.
constexpr qint64 kMinRoomBytes = 4 + 4;
constexpr qint64 kMinDeviceBytes = 3 * 4 + 4 * 4 + 2 * 4 + 1;

QString readText(QDataStream &in) {
    QString s;
    in >> s;
    return s.isNull() ? QStringLiteral("") : s;
}

qint32 readInt(QDataStream &in) {
    qint32 v = 0;
    in >> v;
    return v;
}

bool readBool(QDataStream &in) {
    bool v = false;
    in >> v;
    return v;
}

float readFloat(QDataStream &in) {
    float v = 0;
    in >> v;
    return v;
}

QTime readTime(QDataStream &in) {
    QTime t;
    in >> t;
    return t;
}

} // namespace

bool Config_File::Write(QIODevice &out, const Config_Contents &c) {
    QDataStream s(&out);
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
    return s.status() == QDataStream::Ok;
}

Config_File::Read_Result Config_File::Read(QIODevice &in, Config_Contents &contents, QString *why) {
    QDataStream s(&in);
    s.setVersion(kStreamVersion);
    auto damaged = [why](const QString &reason) {
        if (why)
            *why = reason;
        return Read_Result::Damaged;
    };
    const auto shortText = QStringLiteral("the file ends early or is corrupt");

    QString marker;
    s >> marker;
    if (s.status() != QDataStream::Ok)
        return damaged(shortText);
    if (marker != QLatin1String(kMarker))
        return Read_Result::Wrong_Version;

    Config_Contents c;
    Settings_Values &v = c.settings;
    v.nome_centrale = readText(s);
    v.language_index = readInt(s);
    v.sound_active = readInt(s);
    v.password_admin = readText(s);
    v.email_1_active = readInt(s);
    v.email_1_adress = readText(s);
    v.email_2_active = readInt(s);
    v.email_2_adress = readText(s);
    v.email_3_active = readInt(s);
    v.email_3_adress = readText(s);
    v.smtp_server_name = readText(s);
    v.smtp_server_port = readInt(s);
    v.smtp_type_connection = readInt(s);
    v.smtp_user_name = readText(s);
    v.smtp_password = readText(s);
    Admin_Live_Settings &a = c.admin;
    a.send_offline_email = readBool(s);
    a.daily_report = readBool(s);
    a.report_is_pdf = readBool(s);
    a.time1_enabled = readBool(s);
    a.time2_enabled = readBool(s);
    a.report_time_1 = readTime(s);
    a.report_time_2 = readTime(s);

    const qint32 rooms = readInt(s);
    if (s.status() != QDataStream::Ok)
        return damaged(shortText);
    if (rooms < 0 || rooms > in.bytesAvailable() / kMinRoomBytes)
        return damaged(QStringLiteral("the number of rooms (%1) cannot be right").arg(rooms));
    QSet<qint32> roomIds;
    for (qint32 i = 0; i < rooms; ++i) {
        Room_Entry r;
        r.id = readInt(s);
        r.name = readText(s);
        r.state = 3;
        if (s.status() != QDataStream::Ok)
            return damaged(shortText);
        if (roomIds.contains(r.id))
            return damaged(QStringLiteral("room ID %1 appears twice").arg(r.id));
        roomIds.insert(r.id);
        c.rooms.append(r);
    }

    const qint32 devices = readInt(s);
    if (s.status() != QDataStream::Ok)
        return damaged(shortText);
    if (devices < 0 || devices > in.bytesAvailable() / kMinDeviceBytes)
        return damaged(QStringLiteral("the number of devices (%1) cannot be right").arg(devices));
    QSet<qint32> deviceIds;
    for (qint32 i = 0; i < devices; ++i) {
        Refrigerator_Record d;
        d.name = readText(s);
        d.description = readText(s);
        d.ip_address = readText(s);
        d.id = readInt(s);
        d.room_id = readInt(s);
        d.model = readInt(s);
        d.mb_address = readInt(s);
        d.high_limit = readFloat(s);
        d.low_limit = readFloat(s);
        d.door_alarm_enabled = readBool(s);
        if (s.status() != QDataStream::Ok)
            return damaged(shortText);
        if (deviceIds.contains(d.id))
            return damaged(QStringLiteral("device ID %1 appears twice").arg(d.id));
        deviceIds.insert(d.id);
        c.devices.append(d);
    }
    contents = std::move(c);
    return Read_Result::Ok;
}

QString Config_File::Password_To_Store(const QString &loaded, const QString &current) {
    if (loaded.isEmpty())
        return current;
    return Admin_Password::Is_Hashed(loaded) ? loaded : Admin_Password::Hash(loaded);
}
