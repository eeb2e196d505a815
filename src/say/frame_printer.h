#pragma once
// tqx-say --print-frame: the frames a run would send, built as the run builds them (the markup
// frames first, a control frame or --frame, the texts cut by the console's size rule, a cache
// store and play), printed instead of sent: one frame a line in hex ("FD 00 06 01 01 C4 E3 BA
// C3"), or one C array a frame (text/frame_c_array.h), named frame_1, frame_2, … in their
// order; the frames of a --frames file once each. No device is opened and nothing waits for a
// chip.

#include "say/say_options.h"
#include "say/say_output.h"
#include "say/say_steps.h"
#include "text/conversion_table.h"

#include <QObject>
#include <QString>
#include <QStringList>

namespace say {

class FramePrinter : public QObject {
    Q_OBJECT
public:
    FramePrinter(const Options& options, text::ConversionTable table, Output& output,
                 QObject* parent = nullptr);

    void start(); // the markup frames and any single frame of the options
    // The frames of a --frames file, once each: its repeats and waits are of the sending.
    void addListed(const QList<Step>& steps);
    void addText(const QString& text);
    void endOfInput();

Q_SIGNALS:
    void finished(int code);

private:
    void print(const Step& step);
    bool printTexts(QStringView text);
    void fail(const QString& reason);

    const Options& m_options;
    text::ConversionTable m_table;
    Output& m_output;
    QStringList m_cacheTexts; // with --cache-store: one text, stored once the input has ended
    int m_printed = 0;
    bool m_failed = false;
};

} // namespace say
