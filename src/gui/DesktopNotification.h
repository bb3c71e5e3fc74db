#pragma once

// A message in the desktop's notification area, through the notification
// service on the session bus (org.freedesktop.Notifications). Where no bus or
// no such service runs, nothing happens: the service is never started on
// demand and no call waits for an answer.

#include <QString>

// Sends the notification when a service owns the name; returns at once.
// False when there is no session bus to ask.
bool ShowDesktopNotification(const QString& title, const QString& body);
