// Feeds arbitrary bytes to the RTF reader, as a file's bytes and as a memo column's characters,
// and writes what it read back out, which must read again. The reader promises never to throw:
// any way out of it but its answer is a fault, and so is a document it wrote that it cannot read.
//
// Seeds: fuzz/seeds/rtf (scripts/fuzz rtf fuzz/seeds/rtf).
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/RichText.h"

namespace {

// Documents lay out their text in fonts, and fonts need an application; none is shown.
void StartApplication() {
    static bool started = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "fuzz_rtf";
        static char* argv[] = {name, nullptr};
        new QGuiApplication(argc, argv);
        return true;
    }();
    (void)started;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QTextDocument fromBytes;
    if (RtfToDocument(bytes, fromBytes)) {
        const QByteArray written = DocumentToRtf(fromBytes);
        QTextDocument again;
        if (!RtfToDocument(written, again)) std::abort();
    }
    QTextDocument fromText;
    RtfToDocument(QString::fromUtf8(bytes), fromText);
    return 0;
}
