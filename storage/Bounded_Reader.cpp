/*
 * Decodes numbers, texts and raw bytes through one QDataStream, set over the caller's device or
 * over a payload held in buffer_. Failed() merges two states: kept_, for refusals and over-long
 * texts, and the stream's own status for the rest. The readers test it before they hand a value
 * out. A device passed in must outlive the reader.
 */
#include "storage/Bounded_Reader.h"

#include "storage/Config_File.h"

#include <QIODevice>
#include <QtEndian>

Bounded_Reader::Bounded_Reader(QIODevice &in) : device_(&in) {
    Setup();
}

Bounded_Reader::Bounded_Reader(const QByteArray &payload) {
    buffer_.setData(payload);
    buffer_.open(QIODevice::ReadOnly);
    device_ = &buffer_;
    Setup();
}

void Bounded_Reader::Setup() {
    s_.setDevice(device_);
    s_.setVersion(Config_File::kStreamVersion);
}

Bounded_Reader::Failure Bounded_Reader::Failed() const {
    if (kept_ != Failure::None)
        return kept_;
    return s_.status() == QDataStream::Ok ? Failure::None : Failure::Short;
}

void Bounded_Reader::Refuse(const QString &why) {
    if (!Ok())
        return;
    kept_ = Failure::Refused;
    why_ = why;
}

QString Bounded_Reader::Text() {
    const quint32 bytes = U32();
    if (!Ok() || bytes == 0xFFFFFFFFu)
        return QStringLiteral("");
    // The length counts bytes and a character takes two, hence the doubled limit.
    if (bytes > quint32(2 * Config_File::kMaxTextChars)) {
        kept_ = Failure::Text_Too_Long;
        return QStringLiteral("");
    }
    if (bytes % 2 != 0) {
        s_.setStatus(QDataStream::ReadCorruptData);
        return QStringLiteral("");
    }
    const QByteArray raw = Raw(bytes);
    if (!Ok())
        return QStringLiteral("");
    QString text(int(bytes / 2), Qt::Uninitialized);
    // The characters are big-endian UTF-16: the bytes 00 41 00 42 have length 4 and give the two
    // characters "AB".
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(qFromBigEndian<quint16>(raw.constData() + 2 * i));
    return text;
}

QByteArray Bounded_Reader::Raw(quint32 bytes) {
    if (!Ok())
        return QByteArray();
    if (qint64(bytes) > Left()) {
        s_.setStatus(QDataStream::ReadPastEnd);
        return QByteArray();
    }
    QByteArray raw(int(bytes), Qt::Uninitialized);
    if (s_.readRawData(raw.data(), int(bytes)) != int(bytes)) {
        s_.setStatus(QDataStream::ReadPastEnd);
        return QByteArray();
    }
    return raw;
}
