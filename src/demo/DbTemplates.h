#pragma once

#include <QString>

#include "core/TemplateFiles.h"

// The databases the program ships as templates (Res/0001.res, 0002.res, 0003.res), built from the
// same structure the upgrades bring older databases to. Each throws EDatabaseError on failure; an
// existing file at the path is replaced.
void BuildEmptyFirmTemplate(const QString& path);
void BuildMainTemplate(const QString& path);
void BuildDemoFirmTemplate(const QString& path);
