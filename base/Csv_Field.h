#pragma once

#include <QChar>
#include <QString>

// One text field of a CSV file the program writes (daily report, data and event export). A text
// that a spreadsheet would run as a formula ("=", "+", "-", "@", a tab or a carriage return in
// front) gets a single quote before it; a field holding the separator, a quote or a line break is
// put in quotes, its quotes doubled. Numbers are written as they are, never through here.
QString Csv_Field(const QString &text, QChar separator);
