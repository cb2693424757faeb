#include "session/browser_rendering.h"

#include <QQuickWindow>
#include <QtGlobal>

void use_software_browser_rendering()
{
    // The browser view draws through Qt Quick, which Qt WebEngine sets to OpenGL when it loads.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Qt WebEngine still makes a shared OpenGL context at start, which loads the driver unless
    // the X11 platform offers no OpenGL.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}
