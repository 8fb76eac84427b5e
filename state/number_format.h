#pragma once
// Numbers as the user sees them: fixed-point with a given number of decimals
// and the user's decimal separator, no digit grouping, never "-0.0".

#include <QLocale>
#include <QString>

namespace state {

inline QString fixedText(double value, int decimals) {
  QLocale locale = QLocale::system();
  locale.setNumberOptions(QLocale::OmitGroupSeparator);
  QString text = locale.toString(value + 0.0, 'f', decimals);
  // A value that rounds to zero shows without a sign.
  if (text.startsWith(locale.negativeSign()) && locale.toDouble(text) == 0.0) text.remove(0, locale.negativeSign().size());
  return text;
}

}  // namespace state
