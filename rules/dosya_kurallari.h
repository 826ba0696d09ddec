#pragma once

#include <QString>

// The file type code of a downloadable document, the number of its picture in the files list,
// from the extension of its name (from the last point on, in any case):
// 4 PDF; 6 XLS, XLSX; 2 BMP, PNG, JPG; 3 DOC, DOCX; 5 PPT, PPTX; 1 MDB; 0 any other or none.
int dosyaTuru(const QString& dosyaYolu);
