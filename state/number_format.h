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

// As above, with fewer decimals where the text would otherwise carry more
// than `maxDigits` significant digits: 100.215 with three decimals shows as
// 100.22 for five digits.
inline QString fixedText(double value, int decimals, int maxDigits) {
  for (int d = decimals; d > 0; --d) {
    const QString text = fixedText(value, d);
    int digits = 0;
    for (QChar c : text) {
      if (c.isDigit() && (digits > 0 || c.digitValue() != 0)) ++digits;
    }
    if (digits <= maxDigits) return text;
  }
  return fixedText(value, 0);
}

}  // namespace state
