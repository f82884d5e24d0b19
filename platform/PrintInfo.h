#pragma once
// What a print job knows of its pages: the range the Print dialog offers,
// the page being drawn, and whether it is drawn for the preview. A job has
// no pages until the view sets how many.
class CPrintInfo {
public:
    void SetMaxPage(int page) { m_nMaxPage = page; }

    bool m_bPreview = false;
    int m_nMinPage = 1;
    int m_nMaxPage = 0;
    int m_nCurPage = 1;
};
