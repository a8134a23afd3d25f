#include "tests/uikit/grid/PrintedText.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QtEndian>

namespace {

using GlyphMap = QHash<quint16, QString>;

// The objects of the file in the order of their numbers, a stream's contents inflated when they are compressed.
QMap<int, QByteArray> Objects(const QByteArray& pdf) {
  QMap<int, QByteArray> objects;
  static const QRegularExpression start(QStringLiteral("(\\d+) 0 obj\\b"));
  for (auto match = start.globalMatch(QString::fromLatin1(pdf)); match.hasNext();) {
    const auto found = match.next();
    const qsizetype from = found.capturedEnd();
    QByteArray body = pdf.mid(from, pdf.indexOf("endobj", from) - from);
    const qsizetype data = body.indexOf("stream\n");
    if (data >= 0 && body.left(data).contains("/FlateDecode")) {
      const qsizetype begin = data + 7;
      QByteArray zipped(4, '\0');
      qToBigEndian<quint32>(1U << 24, zipped.data());  // qUncompress's size bound, ahead of the zlib stream
      zipped += body.mid(begin, body.lastIndexOf("endstream") - begin);
      body = body.left(begin) + qUncompress(zipped);
    }
    objects.insert(found.captured(1).toInt(), body);
  }
  return objects;
}

QString FromHex(const QByteArray& hex) {
  const QByteArray bytes = QByteArray::fromHex(hex);
  QString text;
  for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
    text += QChar(qFromBigEndian<quint16>(bytes.constData() + i));
  return text;
}

// A ToUnicode map: single codes (bfchar) and ranges of codes (bfrange), to a first character or a list.
GlyphMap GlyphMapOf(const QByteArray& cmap) {
  GlyphMap glyphs;
  static const QRegularExpression entry(
      QStringLiteral("<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>\\s*)?(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
  static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
  const QString text = QString::fromLatin1(cmap.mid(cmap.indexOf("endcodespacerange")));
  for (auto match = entry.globalMatch(text); match.hasNext();) {
    const auto found = match.next();
    const quint16 first = FromHex(found.captured(1).toLatin1()).at(0).unicode();
    if (found.captured(2).isEmpty()) {  // bfchar: code and characters
      glyphs.insert(first, FromHex(found.captured(3).toLatin1()));
      continue;
    }
    const quint16 last = FromHex(found.captured(2).toLatin1()).at(0).unicode();
    if (!found.captured(4).isEmpty()) {
      quint16 code = first;
      for (auto each = hex.globalMatch(found.captured(4)); each.hasNext() && code <= last;)
        glyphs.insert(code++, FromHex(each.next().captured(1).toLatin1()));
      continue;
    }
    const QString base = FromHex(found.captured(3).toLatin1());
    for (quint32 code = first; code <= last; ++code)
      glyphs.insert(static_cast<quint16>(code), QString(base.chopped(1)) + QChar(base.back().unicode() + code - first));
  }
  return glyphs;
}

// The glyph maps by font resource name (/F7), from the pages' font dictionaries.
QHash<QString, GlyphMap> FontsByName(const QMap<int, QByteArray>& objects) {
  QHash<QString, GlyphMap> fonts;
  static const QRegularExpression dictionary(QStringLiteral("/Font\\s*<<([^>]*)>>"));
  static const QRegularExpression named(QStringLiteral("/(\\w+)\\s+(\\d+)\\s+0\\s+R"));
  static const QRegularExpression toUnicode(QStringLiteral("/ToUnicode\\s+(\\d+)\\s+0\\s+R"));
  for (const QByteArray& body : objects) {
    for (auto dict = dictionary.globalMatch(QString::fromLatin1(body)); dict.hasNext();) {
      for (auto font = named.globalMatch(dict.next().captured(1)); font.hasNext();) {
        const auto found = font.next();
        const auto map = toUnicode.match(QString::fromLatin1(objects.value(found.captured(2).toInt())));
        if (map.hasMatch()) fonts.insert(found.captured(1), GlyphMapOf(objects.value(map.captured(1).toInt())));
      }
    }
  }
  return fonts;
}

// Qt maps the glyph that space and tab share to a tab, and a ligature to its own character: read as
// the characters that were printed.
QString Plain(QString text) {
  text.replace(QLatin1Char('\t'), QLatin1Char(' '));
  QString plain;
  for (const QChar c : text) {
    const bool bLigature = c.unicode() >= 0xFB00 && c.unicode() <= 0xFB06;
    plain += bLigature ? QString(c).normalized(QString::NormalizationForm_KC) : QString(c);
  }
  return plain;
}

}  // namespace

QStringList PrintedTexts(const QByteArray& pdf) {
  const QMap<int, QByteArray> objects = Objects(pdf);
  const QHash<QString, GlyphMap> fonts = FontsByName(objects);
  static const QRegularExpression textObject(QStringLiteral("\\bBT\\b(.*?)\\bET\\b"),
                                             QRegularExpression::DotMatchesEverythingOption);
  static const QRegularExpression token(QStringLiteral("/(\\w+)\\s+[\\d.]+\\s+Tf|<([0-9A-Fa-f]+)>"));
  QStringList texts;
  for (const QByteArray& body : objects) {
    for (auto block = textObject.globalMatch(QString::fromLatin1(body)); block.hasNext();) {
      const GlyphMap* pGlyphs = nullptr;
      QString text;
      for (auto each = token.globalMatch(block.next().captured(1)); each.hasNext();) {
        const auto found = each.next();
        if (!found.captured(1).isEmpty()) {
          const auto font = fonts.constFind(found.captured(1));
          pGlyphs = font != fonts.constEnd() ? &*font : nullptr;
          continue;
        }
        // A glyph of no known font, or missing from its map, reads as a question mark.
        for (const QChar code : FromHex(found.captured(2).toLatin1()))
          text += pGlyphs != nullptr ? pGlyphs->value(code.unicode(), QStringLiteral("?")) : QStringLiteral("?");
      }
      texts.push_back(Plain(text));
    }
  }
  return texts;
}
