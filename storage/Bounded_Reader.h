#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QString>
#include <QTime>

class QIODevice;

// Reads a configuration file's data stream (version 11, big-endian) field by field, from the file
// itself or from a section's payload held in memory. Nothing in the stream is taken on trust: a
// text's or a byte array's length is checked against what is left before any of it is held, so a
// bad length cannot make the reader take gigabytes. The first failure is kept; once there is one,
// every later read gives an empty value.
class Bounded_Reader {
public:
    enum class Failure {
        None,
        Short,         // the stream ran out or broke
        Text_Too_Long, // a text longer than Config_File::kMaxTextChars
        Refused        // the caller refused a value (Refuse)
    };

    explicit Bounded_Reader(QIODevice &in);
    explicit Bounded_Reader(const QByteArray &payload);
    Bounded_Reader(const Bounded_Reader &) = delete;
    Bounded_Reader &operator=(const Bounded_Reader &) = delete;

    bool Ok() const { return Failed() == Failure::None; }
    Failure Failed() const;
    // Keeps `why` as the failure unless there is one already.
    void Refuse(const QString &why);
    // The reason given to Refuse (empty for any other failure).
    const QString &Why() const { return why_; }

    qint64 Left() const { return device_->bytesAvailable(); }
    bool At_End() const { return device_->atEnd(); }

    quint8 U8() { return Value<quint8>(); }
    quint32 U32() { return Value<quint32>(); }
    qint32 I32() { return Value<qint32>(); }
    qint64 I64() { return Value<qint64>(); }
    bool Bool() { return Value<bool>(); }
    float Float() { return Value<float>(); }
    QTime Time() { return Value<QTime>(); }
    // A text; a null one is read as empty (the tables take no NULL).
    QString Text();
    // `bytes` raw bytes, which must all be left.
    QByteArray Raw(quint32 bytes);

private:
    void Setup();
    // The next value, or the type's empty value once there is a failure.
    template <typename T> T Value() {
        T v{};
        s_ >> v;
        return Ok() ? v : T{};
    }

    QBuffer buffer_;
    QIODevice *device_ = nullptr;
    QDataStream s_;
    Failure kept_ = Failure::None;
    QString why_;
};
