#include "tests/uikit/grid/PrintedText.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QTransform>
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

namespace {

// The content stream of each page object, pages in the order the file lists them.
std::vector<QByteArray> PageContents(const QMap<int, QByteArray>& objects) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page\\b"));
  static const QRegularExpression contents(QStringLiteral("/Contents\\s+(\\d+)\\s+0\\s+R"));
  std::vector<QByteArray> pages;
  for (const QByteArray& body : objects) {
    const QString text = QString::fromLatin1(body);
    if (!page.match(text).hasMatch()) continue;
    const auto found = contents.match(text);
    if (found.hasMatch()) pages.push_back(objects.value(found.captured(1).toInt()));
  }
  return pages;
}

// Walks one page's drawing operators: the transformation stack (q, Q, cm), the text matrix (BT, Tm,
// Td), the font (Tf) and the glyphs shown (Tj). The page's first cm maps the device onto the paper
// and is left out, so positions come out in the device's pixels.
class PageReader {
 public:
  explicit PageReader(const QHash<QString, GlyphMap>& fonts) : m_fonts(fonts) {}

  std::vector<PrintedRun> Read(const QByteArray& content) {
    static const QRegularExpression token(
        QStringLiteral("<([0-9A-Fa-f]*)>|/([\\w.+-]+)|([-+]?(?:\\d+\\.?\\d*|\\.\\d+))|([A-Za-z*'\"]+)"));
    for (auto each = token.globalMatch(QString::fromLatin1(content)); each.hasNext();) {
      const auto found = each.next();
      if (found.capturedStart(1) >= 0) {
        m_hex = found.captured(1);
      } else if (found.capturedStart(2) >= 0) {
        m_name = found.captured(2);
      } else if (found.capturedStart(3) >= 0) {
        m_numbers.push_back(found.captured(3).toDouble());
      } else {
        Operator(found.captured(4));
        m_numbers.clear();
      }
    }
    return std::move(m_runs);
  }

 private:
  QTransform Operands() const {
    const std::size_t n = m_numbers.size();
    if (n < 6) return {};
    return QTransform(m_numbers[n - 6], m_numbers[n - 5], m_numbers[n - 4], m_numbers[n - 3], m_numbers[n - 2],
                      m_numbers[n - 1]);
  }

  void Operator(const QString& op) {
    if (op == QLatin1String("q")) {
      m_stack.push_back(m_ctm);
    } else if (op == QLatin1String("Q")) {
      if (!m_stack.empty()) {
        m_ctm = m_stack.back();
        m_stack.pop_back();
      }
    } else if (op == QLatin1String("cm")) {
      if (m_bPageMatrixSeen) m_ctm = Operands() * m_ctm;
      m_bPageMatrixSeen = true;
    } else if (op == QLatin1String("BT")) {
      m_line = QTransform();
      m_run = {};
      m_origins.clear();
    } else if (op == QLatin1String("Tm")) {
      m_line = Operands();
    } else if (op == QLatin1String("Td") && m_numbers.size() >= 2) {
      m_line = QTransform::fromTranslate(m_numbers[m_numbers.size() - 2], m_numbers.back()) * m_line;
    } else if (op == QLatin1String("Tf")) {
      const auto font = m_fonts.constFind(m_name);
      m_pGlyphs = font != m_fonts.constEnd() ? &*font : nullptr;
      m_fontSize = m_numbers.empty() ? 0 : m_numbers.back();
    } else if (op == QLatin1String("Tj")) {
      const QPointF origin = (m_line * m_ctm).map(QPointF(0, 0));
      m_origins.push_back(origin);
      const QString unknown = QStringLiteral("?");
      for (const QChar code : FromHex(m_hex.toLatin1()))
        m_run.text += m_pGlyphs != nullptr ? m_pGlyphs->value(code.unicode(), unknown) : unknown;
    } else if (op == QLatin1String("ET")) {
      EndRun();
    }
  }

  void EndRun() {
    if (m_origins.empty()) return;
    const QPointF first = m_origins.front();
    const QPointF last = m_origins.back();
    const std::size_t n = m_origins.size();
    // A glyph's width: the mean step between origins, or the font's size scaled as its text was.
    const double glyph = n > 1 ? (last.x() - first.x()) / static_cast<double>(n - 1)
                               : 0.6 * m_fontSize * (m_line * m_ctm).m11();
    m_run.text = Plain(m_run.text);
    m_run.left = first.x();
    m_run.right = last.x() + glyph;
    m_run.baseline = first.y();
    m_runs.push_back(m_run);
  }

  const QHash<QString, GlyphMap>& m_fonts;
  std::vector<double> m_numbers;
  QString m_hex;
  QString m_name;
  QTransform m_ctm;
  std::vector<QTransform> m_stack;
  bool m_bPageMatrixSeen = false;
  QTransform m_line;
  const GlyphMap* m_pGlyphs = nullptr;
  double m_fontSize = 0;
  PrintedRun m_run;
  std::vector<QPointF> m_origins;
  std::vector<PrintedRun> m_runs;
};

}  // namespace

std::vector<std::vector<PrintedRun>> PrintedPages(const QByteArray& pdf) {
  const QMap<int, QByteArray> objects = Objects(pdf);
  const QHash<QString, GlyphMap> fonts = FontsByName(objects);
  std::vector<std::vector<PrintedRun>> pages;
  for (const QByteArray& content : PageContents(objects)) pages.push_back(PageReader(fonts).Read(content));
  return pages;
}
