/*
 * Wraps Qt's event delivery so that an exception from a handler ends in a message, shown in a box
 * or passed to a replaceable sink.
 */
#include "Application.h"

#include "texts/Messages.h"
#include "texts/ProductInfo.h"

#include <QMessageBox>
#include <exception>

namespace {
LoudmillApplication::ErrorSink g_errorSink = nullptr;
} // namespace

LoudmillApplication::LoudmillApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(ProductInfo::ApplicationTitle);
    // No display name: Qt would append it to every window's title, and each
    // window's title is exactly its own.
    setApplicationVersion(ProductInfo::Version);
    setDesktopFileName("loudmill");
}

bool LoudmillApplication::notify(QObject* receiver, QEvent* event) {
    // Qt does not support exceptions passing through its event loop, so they are caught here,
    // around each delivery.
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(Text(Msg::UnknownError));
    }
    // Reached only after an exception; the event then counts as not handled.
    return false;
}

void LoudmillApplication::ShowError(const QString& text) {
    if (g_errorSink) {
        g_errorSink(text);
        return;
    }
    QMessageBox box(QMessageBox::Critical, ProductInfo::ApplicationTitle, text, QMessageBox::Ok);
    box.exec();
}

void LoudmillApplication::SetErrorSink(ErrorSink sink) {
    g_errorSink = sink;
}
