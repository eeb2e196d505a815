#pragma once
// The hex entry box: pairs of hex digits, each followed by one separator character. Byte m
// stands at character positions 3m and 3m + 1 (counted from 0); the separator between two
// pairs is any character but a hex digit, so a trailing line break, commas or slashes all
// pass, while "FD0001" (digits where a separator belongs) is refused instead of giving
// shifted bytes.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

namespace tools {

struct HexParse {
    bool ok = false;  // false: the box's format message is shown and nothing is sent
    QByteArray bytes; // empty with ok for an empty box: nothing to do
    // Refused: the position of the first character that could not be taken (the box selects
    // it); -1 when ok.
    qsizetype refusedAt = -1;
};

// An incomplete last pair ("FD 0") is dropped, as is whatever follows the last pair when
// fewer than two characters remain (the LF of a final CR LF).
HexParse parseHex(QStringView text);

// A frame written by hand or copied from anywhere the console shows one (tqx-say --frame, a
// file of frames): what parseHex takes, and when it refuses, also the forms the console writes
// and people type: a record's byte line ("----> FD 00 01 21 ", "----> 0xFD 0x00 …"), items
// with "0x", runs of separators (spaces, tabs, commas, line breaks), and runs of an even number
// of hex digits with no separator ("FD000121"). refusedAt names the first character that is
// none of these (an odd run's first digit, "0x" with no digits).
HexParse parseHexFrame(QStringView text);

// FD, the length c + 2 big-endian, 01, the encoding byte, then the typed bytes unconverted.
// nullopt when the length field cannot hold c + 2.
std::optional<QByteArray> withSynthesisHeader(const QByteArray& bytes, int encodingMode);

} // namespace tools
