/*
 * Watches for the gateway on USB and exchanges address reports with it, showing the outcome in the
 * dialog's widgets. Start sets the defaults and arms a single-shot timer; each poll records
 * whether the gateway is there, and showState turns that into enabled fields, colours and
 * captions. Read_IP and Write_IP stop the timer first and arm it again on each way out, so a poll
 * cannot fall into an exchange. A new early return in them must arm it too, or polling ends.
 */
#include "gui/Gateway_Tool.h"

#include "gateway/Gateway_Form.h"
#include "gateway/Gateway_Hid.h"
#include "gateway/Gateway_Report.h"
#include "gui/Label_Helpers.h"
#include "gui/Settings_Texts.h"
#include "gui/Style_Helpers.h"
#include "gui/User_Prompt.h"

#include <QDebug>
#include <QLineEdit>
#include <QPushButton>

namespace {

using Settings_Texts::Pick;
using Triple = Settings_Texts::Triple;
// The texts stand in the order English, Italian, German, and Pick takes one by the language index.
Triple CONNECTED = {"Connected", "Connesso", "Verbunden"};
Triple NOT_CONNECTED = {"Not Connected", "Non Connesso", "Nicht verbunden"};
Triple READ_IP = {"Read IP", "Leggi IP", "IP Lesen"};
Triple WRITE_IP = {"Write IP", "Scrivi IP", "IP Schreiben"};
Triple READ_TITLE = {"Reading Completed", "Lettura Completata", "Lesung Abgeschlossen"};
Triple WRITE_TITLE = {"Writing Completed", "Scrittura Completata", "Schreiben Abgeschlossen"};
Triple DONE = {"Done", "Fatto", "Erledigt"};
Triple INVALID_REPLY = {"Invalid reply from the gateway: %1", "Risposta non valida dal gateway: %1",
                        "Ungültige Antwort vom Gateway: %1"};
// %1 takes the bytes written and %2 the full report size, so a translation may move them but must
// not swap them.
Triple SHORT_WRITE = {"Writing to the gateway failed: %1 of %2 bytes written",
                      "Scrittura sul gateway fallita: %1 byte scritti su %2",
                      "Schreiben zum Gateway fehlgeschlagen: %1 von %2 Bytes geschrieben"};

const QString kDefaultIp = QStringLiteral("192.168.1.199");
const QString kDefaultMask = QStringLiteral("255.255.255.0");
const QString kDefaultRouter = QStringLiteral("192.168.1.1");
// Pause between the end of one poll and the next; after a read or write the longer pause below
// applies.
const int kPollMs = 2500;
const int kAfterExchangeMs = 2900;

// Logs the first 20 bytes as four rows of five. Bytes beyond the reply print as 0, and the quint8
// cast shows 0xC0 as 192 instead of -64.
void debugBytes(const QByteArray &reply) {
    auto at = [&](int i) { return i < reply.size() ? int(quint8(reply.at(i))) : 0; };
    for (int from = 0; from < 20; from += 5)
        qDebug().noquote() << QString::asprintf("%i - %i - %i - %i - %i", at(from), at(from + 1),
                                                at(from + 2), at(from + 3), at(from + 4));
}

} // namespace

// The widget pointers are used at once and without a check, so they must all be set and outlive
// this object. No polling happens until Start.
Gateway_Tool::Gateway_Tool(const Widgets &widgets, QObject *parent) : QObject(parent), w(widgets) {
    usb_timer.setSingleShot(true);
    connect(&usb_timer, &QTimer::timeout, this, &Gateway_Tool::Update_USB_Status);
    w.state->setEnabled(false); // an indicator, never pressed
    reset();
}

// The language is stored before reset(), which ends by writing the button texts in it.
void Gateway_Tool::Start(int language) {
    language_index = language;
    reset();
    usb_timer.start(kPollMs);
}

// Anything typed in the three fields is replaced by the defaults. The flag is cleared before
// showState() reads it.
void Gateway_Tool::reset() {
    gateway_connected = 0;
    gateway_ip_text = kDefaultIp;
    gateway_mask_text = kDefaultMask;
    gateway_router_text = kDefaultRouter;
    w.ip->setText(gateway_ip_text);
    w.mask->setText(gateway_mask_text);
    w.router->setText(gateway_router_text);
    showState();
}

void Gateway_Tool::Stop() {
    usb_timer.stop();
}

// The widgets are not redrawn here; the next Start does that through reset().
void Gateway_Tool::Close() {
    usb_timer.stop();
    gateway_connected = 0;
}

void Gateway_Tool::Refresh_Texts(int language) {
    language_index = language;
    w.read->setText(Pick(READ_IP, language_index));
    w.write->setText(Pick(WRITE_IP, language_index));
    w.state->setText(Pick(gateway_connected ? CONNECTED : NOT_CONNECTED, language_index));
}

// Leaves the contents of the address fields alone, so a poll does not overwrite what the user is
// typing.
void Gateway_Tool::showState() {
    const bool present = gateway_connected != 0;
    for (QWidget *widget :
         {static_cast<QWidget *>(w.read), static_cast<QWidget *>(w.write), static_cast<QWidget *>(w.ip),
          static_cast<QWidget *>(w.mask), static_cast<QWidget *>(w.router)})
        widget->setEnabled(present);
    // Set_Style skips a style sheet that is already in place, so polls that find no change cost
    // little.
    const QString action = Button_Style(present ? Button_Colour::Blue : Button_Colour::Red);
    Label_Helpers::Set_Style(w.read, action);
    Label_Helpers::Set_Style(w.write, action);
    Label_Helpers::Set_Style(w.state, Indicator_Style(present ? Button_Colour::Green : Button_Colour::Red));
    Refresh_Texts(language_index);
}

void Gateway_Tool::Update_USB_Status() {
    usb_timer.stop();
    gateway_connected = Gateway_Hid::Gateway_Present(&last_product_name) ? 1 : 0;
    showState();
    // Armed after the check has finished, so a slow check delays the next one instead of
    // overlapping it.
    usb_timer.start(kPollMs);
}

void Gateway_Tool::usbError(const QString &text) {
    User_Prompt::Warning(w.dialog, QStringLiteral("USB Error"), text);
}

void Gateway_Tool::Read_IP() {
    usb_timer.stop();
    // With the default values the reply wait is 250 times 5 ms, 1250 ms in all.
    const Gateway_Hid::Read_Result r =
        Gateway_Hid::Read(Gateway_Report::Build_Read_Request(), max_waits, wait_ms);
    // Returning here leaves the hid_ members with the values of the previous exchange.
    if (!r.opened) {
        qDebug().noquote() << "!!!  unable to open device  !!!";
        usbError(QStringLiteral("The gateway cannot be opened"));
        usb_timer.start(kAfterExchangeMs);
        return;
    }
    hid_write_result = r.write_result;
    hid_read_count = r.read_count;
    hid_wait_count = r.waits;
    qDebug().noquote() << QString::asprintf(
        "Uscito_Dal Ciclo    Result_byte_Read %i   ----    Counter_Uscita_Ricezione_USB %i", hid_read_count,
        hid_wait_count);
    debugBytes(r.reply);
    // A request that did not wholly leave asked nothing.
    if (r.write_result != Gateway_Report::Output_Size) {
        // A negative result marks a failed write; qMax makes the message say 0 bytes instead of a
        // negative count.
        usbError(
            Pick(SHORT_WRITE, language_index).arg(qMax(r.write_result, 0)).arg(Gateway_Report::Output_Size));
        usb_timer.start(kAfterExchangeMs);
        return;
    }
    // A short, missing or implausible reply is not shown: the fields keep what they show, so a
    // following Write cannot send zeros or nonsense to the gateway.
    Gateway_Report::Addresses read;
    // No_Reply is handled apart from the refusals below, which pass the parsed addresses to
    // Describe for the reason.
    const Gateway_Report::Reply_Check check = Gateway_Report::Check_Read_Reply(r.reply, &read);
    if (check == Gateway_Report::Reply_Check::No_Reply) {
        usbError(QStringLiteral("No reply from the gateway"));
        usb_timer.start(kAfterExchangeMs);
        return;
    }
    if (check != Gateway_Report::Reply_Check::Ok) {
        const QString why = Gateway_Report::Describe(check, read, language_index);
        qDebug().noquote() << "--- gateway reply refused:" << why;
        usbError(Pick(INVALID_REPLY, language_index).arg(why));
        usb_timer.start(kAfterExchangeMs);
        return;
    }
    // Reached only with an accepted reply, so the three members and their fields change together.
    gateway_ip_text = read.ip;
    gateway_router_text = read.router;
    gateway_mask_text = read.mask;
    w.ip->setText(gateway_ip_text);
    w.router->setText(gateway_router_text);
    w.mask->setText(gateway_mask_text);
    User_Prompt::Information(w.dialog, Pick(READ_TITLE, language_index), Pick(DONE, language_index));
    usb_timer.start(kAfterExchangeMs);
}

void Gateway_Tool::Write_IP() {
    usb_timer.stop();
    // The members take the typed text before it is checked, so they hold it even when the form is
    // refused.
    gateway_ip_text = w.ip->text();
    gateway_router_text = w.router->text();
    gateway_mask_text = w.mask->text();
    const Gateway_Form form{gateway_ip_text, gateway_router_text, gateway_mask_text};
    // An empty title means the form is valid.
    const Gateway_Form::Error error = form.Validate();
    if (!error.title.isEmpty()) {
        User_Prompt::Warning(w.dialog, error.title, error.text);
        usb_timer.start(kAfterExchangeMs);
        return;
    }
    const Gateway_Report::Addresses addresses = form.Normalised();
    ip_parts = addresses.ip.split(QLatin1Char('.'));
    router_parts = addresses.router.split(QLatin1Char('.'));
    mask_parts = addresses.mask.split(QLatin1Char('.'));
    qDebug().noquote() << QString::asprintf("List IP SIZE      %i", int(ip_parts.size()));
    for (const QString &part : ip_parts)
        qDebug().noquote() << QString::asprintf("%s   --   %i", qUtf8Printable(last_product_name),
                                                part.toInt());
    const Gateway_Hid::Write_Result r = Gateway_Hid::Write(Gateway_Report::Build_Write_Request(addresses));
    hid_write_result = r.write_result;
    // The order matters: without an open device the count says nothing, and a negative result must
    // be caught before the comparison with the full size, which would report it as a number of
    // bytes.
    if (!r.opened) {
        qDebug().noquote() << "!!!  unable to open device  !!!";
        usbError(QStringLiteral("The gateway cannot be opened"));
    } else if (r.write_result < 0) {
        usbError(QStringLiteral("Writing to the gateway failed: %1").arg(r.error));
    } else if (r.write_result != Gateway_Report::Output_Size) {
        // Part of a report is no report: the gateway took nothing it could use.
        usbError(Pick(SHORT_WRITE, language_index).arg(r.write_result).arg(Gateway_Report::Output_Size));
    } else {
        User_Prompt::Information(w.dialog, Pick(WRITE_TITLE, language_index), Pick(DONE, language_index));
    }
    // All four outcomes above come through here, so polling resumes after success and failure
    // alike.
    usb_timer.start(kAfterExchangeMs);
}
