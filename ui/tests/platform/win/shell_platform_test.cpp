/*
 * Checks the process figures, the desktop settings and the clipboard hand-over against the running
 * Windows system. The clipboard test carries most of the code: it lends OLE a data object that
 * renders text on demand, calls keep_clipboard(), then compares who holds the clipboard, the
 * object's reference count and the text. The count shows whether the object was let go, and the
 * text is read back by plain Win32 calls, independent of OLE's view. OLE has to be initialised
 * before the object is lent and stays so until the last check.
 */
#include <gtest/gtest.h>

#include <windows.h>

// After windows.h, whose types they use.
#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <cwchar>

#include <string>
#include <utility>
#include <vector>

#include "platform/desktop.h"
#include "platform/process_figures.h"
#include "reg/memory_registry.h"

namespace kes::ui::platform {

TEST(ProcessFigures, AreThisProcesssOwn) {
    const std::uint64_t since = ms_since_process_created();
    Sleep(300);
    const std::uint64_t later = ms_since_process_created();
    // The 50 ms under the sleep allow for coarse timer ticks: a first reading of 1000 needs a
    // second of at least 1250.
    EXPECT_GE(later, since + 250);
    // A count from system start would pass the check above as well; this bound tells the two apart
    // on a machine that has been up longer.
    EXPECT_LT(later, 600'000u) << "this test process is not ten minutes old";

    const std::uint64_t before = working_set_bytes();
    ASSERT_GT(before, 1'000'000u);
    // Filling with 1 writes to the pages, which makes them resident; half of the 64 MB is enough
    // to pass, so some trimming meanwhile does no harm.
    std::vector<char> touched(64 * 1024 * 1024, 1);
    EXPECT_GT(working_set_bytes(), before + 32 * 1024 * 1024) << "64 MB written are resident " << touched[42];
}

TEST(Desktop, AnswersTheUsersLanguageAndAcceptsTheIdentity) {
    reg::MemoryRegistry registry;
    EXPECT_NE(user_ui_language(registry), 0);
    set_app_identity("Marrowick.Kestrune");
    EXPECT_TRUE(restrict_dll_search());
    // Loaded after the restriction, so it shows that the narrowed search still reaches the system
    // directory.
    EXPECT_NE(LoadLibraryW(L"version.dll"), nullptr) << "a system library still loads";
}

namespace {

// A data object holding text, as a toolkit lends one to the clipboard: it renders the text only when
// asked.
class TextObject final : public IDataObject {
public:
    explicit TextObject(std::wstring text) : text_(std::move(text)) {}

    // COM's rules: a refused interface leaves null in *out, and a granted one carries a reference
    // that the caller must release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (id != IID_IUnknown && id != IID_IDataObject) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // Reaching zero deletes nothing, because the object lives on the test's stack; the count is
    // there to be read.
    ULONG STDMETHODCALLTYPE Release() override { return --references_; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        // The terminator is counted in: 16 characters make 17 units, 34 bytes.
        const std::size_t bytes = (text_.size() + 1) * sizeof(wchar_t);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
        std::memcpy(GlobalLock(memory), text_.c_str(), bytes);
        GlobalUnlock(memory);
        *medium = STGMEDIUM{};
        medium->tymed = TYMED_HGLOBAL;
        // The reset above left pUnkForRelease null, which by OLE's rules makes the receiver the
        // owner of this memory.
        medium->hGlobal = memory;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_UNICODETEXT && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &text, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    ULONG references() const { return references_; }

private:
    std::wstring text_;
    // Starts at the test's own hold, so a value of 1 later means that nobody else holds the
    // object.
    ULONG references_ = 1;
};

std::wstring clipboard_text() {
    if (!OpenClipboard(nullptr)) return L"(no clipboard)";
    std::wstring text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        // The handle stays the clipboard's: the text is copied while it is locked, and the memory
        // is unlocked but not freed.
        text = static_cast<const wchar_t*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

} // namespace

// The program ends without the toolkit's teardown; what it copied must not leave with it.
TEST(Desktop, KeepsWhatTheProgramPutOnTheClipboard) {
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    TextObject object(L"Kestrune details");
    ASSERT_EQ(OleSetClipboard(&object), S_OK);
    ASSERT_EQ(OleIsCurrentClipboard(&object), S_OK) << "the data object is only lent to the clipboard";

    keep_clipboard();
    EXPECT_EQ(OleIsCurrentClipboard(&object), S_FALSE) << "the clipboard holds its own copy";
    EXPECT_EQ(object.references(), 1u) << "the clipboard gave the data object back";
    EXPECT_EQ(clipboard_text(), L"Kestrune details");

    keep_clipboard();
    EXPECT_EQ(clipboard_text(), L"Kestrune details")
        << "a clipboard this process no longer lends is left alone";
    OleUninitialize();
}

} // namespace kes::ui::platform
