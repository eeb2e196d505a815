#include "text/encoder.h"

#include "protocol/frame.h"
#include "text/gbk.h"

#include <algorithm>
#include <optional>

namespace text {

namespace {

QString message(const char* text)
{
    return QCoreApplication::translate("text::Encoder", text);
}

// The bytes of one character: at most two in every encoding.
struct CharBytes {
    char b[2] = {};
    int n = 0;
    void add(int byte) { b[n++] = char(byte); }
    void addUnit(quint16 unit, bool littleEndian)
    {
        add(littleEndian ? unit & 0xFF : unit >> 8);
        add(littleEndian ? unit >> 8 : unit & 0xFF);
    }
};

// A code page 936 single byte in Big5: ASCII (0x7F included) is itself, and the euro sign
// has a Big5 code of its own. Byte 0xFF, the private-use U+F8F5, has none.
void addSingleByteBig5(CharBytes& out, int code)
{
    if (code < 0x80)
        out.add(code);
    else if (code == kEuroGbk)
        out.addUnit(kEuroBig5, false);
    else
        out.add(kUnrepresentable);
}

// False when the table cannot give the character's record: cut off by the end of the file,
// or without a UTF-16 unit for a code that code page 936 does assign. Either way the file is not a sound
// table, and sending NUL bytes or a neighbour's code would garble the frame.
bool addChar(CharBytes& out, QChar c, int encodingMode, const ConversionTable& table)
{
    const int known = gbkCode(c);
    const int code = known < 0 ? kUnrepresentable : known;
    const bool big5 = encodingMode == int(frame::Encoding::Big5);
    const bool littleEndian = encodingMode == int(frame::Encoding::Utf16Le);
    if (!needsTable(encodingMode)) {
        if (code > 0xFF)
            out.add(code >> 8);
        out.add(code & 0xFF);
        return true;
    }
    if (code <= 0xFF) {
        if (big5)
            addSingleByteBig5(out, code);
        else // a single byte stands for the very character it came from
            out.addUnit(known < 0 ? quint16(kUnrepresentable) : c.unicode(), littleEndian);
        return true;
    }
    const int lead = code >> 8;
    const int trail = code & 0xFF;
    if (!inTableRange(lead, trail))
        return false;
    const std::optional<TableRecord> record = table.record(recordIndex(lead, trail));
    if (!record)
        return false;
    const quint16 value = big5 ? record->big5 : record->utf16;
    // A Big5 code of 0 is how some tables mark a character without a Big5 form: it goes out
    // as a character that cannot be represented. Every character has a UTF-16 unit, so a 0
    // there means the file is not sound.
    if (value == 0 && big5) {
        out.add(kUnrepresentable);
        return true;
    }
    if (value == 0)
        return false;
    out.addUnit(value, littleEndian); // Big5 goes lead byte first, as big-endian does
    return true;
}

} // namespace

EncodeResult encodeText(QStringView selection, int encodingMode, int maxTextBytes, const QString& tableDir)
{
    if (!needsTable(encodingMode))
        return encodeText(selection, encodingMode, maxTextBytes, ConversionTable());
    const ConversionTable table = ConversionTable::load(tableDir);
    switch (table.status()) {
    case ConversionTable::Status::Missing:
        return {EncodeResult::Status::TableMissing, {}, message(kTableMissingMessage)};
    case ConversionTable::Status::Damaged:
        return {EncodeResult::Status::TableDamaged, {}, message(kTableDamagedMessage)};
    case ConversionTable::Status::Ok:
        break;
    }
    return encodeText(selection, encodingMode, maxTextBytes, table);
}

EncodeResult encodeText(QStringView selection, int encodingMode, int maxTextBytes,
                        const ConversionTable& table)
{
    EncodeResult result;
    QByteArray& out = result.bytes;
    out.reserve(std::clamp<qsizetype>(2 * selection.size(), 0, std::max(maxTextBytes, 0)));
    for (const QChar c : selection) {
        CharBytes bytes;
        if (!addChar(bytes, c, encodingMode, table))
            return {EncodeResult::Status::TableDamaged, {}, message(kTableDamagedMessage)};
        if (out.size() + bytes.n > maxTextBytes)
            break;
        out.append(bytes.b, bytes.n);
    }
    return result;
}

} // namespace text
