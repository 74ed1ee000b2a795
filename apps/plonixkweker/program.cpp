#include "apps/plonixkweker/program.h"
#include "apps/plonixkweker/web_page.h"

#include "apps/plonixkweker/company_services.h"
#include "apps/plonixkweker/control_panel_lights.h"
#include "apps/plonixkweker/database_info_data.h"
#include "apps/plonixkweker/main_window.h"
#include "apps/plonixkweker/speed_bar_pictures.h"
#include "apps/shell/program_icon.h"
#include "apps/shell/qt_texts.h"
#include "apps/plonixkweker/standard_dialogs.h"
#include "apps/plonixkweker/window_services.h"
#include "masters/auctions.h"
#include "masters/company_services.h"
#include "takeover/order_assist_module.h"
#include "logistics/transport_orders.h"
#include "logistics/purchase_orders.h"
#include "logistics/ui/delivery_note_print_job_window.h"
#include "offers/offer_installation.h"
#include "offers/day_statement_check_run.h"
#include "offers/day_statement_installation.h"
#include "offers/ui/day_statement_windows.h"
#include "orders/order_installation.h"
#include "orders/ui/picking_list_documents.h"
#include "orders/ui/sticker_print_run.h"
#include "products/photos.h"
#include "products/product_installation.h"
#include "products/product_stock.h"
#include "products/sort_characteristics.h"
#include "reports/analysis/revenue_overview.h"
#include "reports/question/question_conversions.h"
#include "apps/plonixkweker/main_jobs_data.h"
#include "apps/plonixkweker/made_by_first.h"
#include "edi/cycle/pass_installation.h"
#include "florecom/order_conversion.h"
#include "florecom/order_response.h"
#include "florecom/order_export_file.h"
#include "florecom/ui/clock_message_hooks.h"
#include "florecom/ui/webshop_confirmation.h"
#include "printing/engine/printer_conversions.h"
#include "printing/ui/printer_device.h"
#include "core/background_interaction.h"
#include "core/command_line.h"
#include "core/data_version_update.h"
#include "core/general/date_functions.h"
#include "core/general/file_functions.h"
#include "core/globals.h"
#include "core/interaction.h"
#include "core/message_routing.h"
#include "core/settings_file.h"
#include "core/system_database.h"
#include "core/user_rights.h"
#include "dataforms/form_saver.h"
#include "dataforms/framework_globals.h"
#include "platform/firebird/firebird_error.h"
#include "windows/ui/code_table_windows.h"
#include "core/ui/about_window.h"
#include "core/ui/standard_dialogs.h"
#include "core/ui/qt_interaction.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QInputDialog>
#include <QLocale>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QWindow>

#include <fontconfig/fontconfig.h>
#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <future>
#include <latch>
#include <memory>
#include <optional>
#include <thread>
#include <string>
#include <string_view>
#include <algorithm>
#include <cctype>
#include <vector>

// The take-over runs: a new data module for every run, freed when it
// returns or fails; an error that ended the run reaches the action's error
// display with its own text.
void InstallTakeOverRuns()
{
    MainJobHooks().runOrderAssistConversion = [](QObject *mainWindow, bool transactionsOnly, QString &result) {
        QString text;
        try {
            TdmOrderAssist module(mainWindow);
            module.SetTransactionsOnly(transactionsOnly);
            module.RunOrderAssistConversion(mainWindow, text);
        } catch (const ETakeOverError &error) {
            throw EMainJobError(error.Message());
        }
        result += text;
    };
    MainJobHooks().runTeeltAssistImport = [](QObject *mainWindow, QString &result) {
        QString text;
        try {
            TdmOrderAssist module(mainWindow);
            module.RunTeeltAssistImport(mainWindow, text);
        } catch (const ETakeOverError &error) {
            throw EMainJobError(error.Message());
        }
        result += text;
    };
}

namespace {

quintptr g_hostWindow = 0;

QStringList ArgumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

}  // namespace

void InstallProgramServices()
{
    // The image-bank sending checks its references in the photo tables.
    TPhotoServiceHooks photoHooks;
    AddPhotoReferenceHook(photoHooks);
    InstallCompanyServices(photoHooks);
    InstallMessageProcessingSteps();
    // The FlorEcom pass answers the handled orders and books the accepted
    // ones into sales orders.
    InstallFeOrderResponseSteps();
    // Web-shop orders are answered by the confirmation mail.
    InstallIbsOrderConfirmation();
    InstallFlorecomOrderConversion();
    InstallProductServices();
    // The menu's stock import: the job asks and finds the file, the products book it.
    MainJobHooks().importStockFile = [](const QString &file) { ImportStockFile(nullptr, file); };
    // The menu's auction-group updates: the job finds the group list in the
    // update folder, the auctions take its groups (a table that cannot be
    // opened leaves the groups as they were).
    MainJobHooks().importAuctionGroupsForLocation = [](const QString &file, const QString &auction,
                                                       const QString &location) {
        ImportAuctionGroupsForLocation(file, auction, location);
    };
    MainJobHooks().importAuctionGroups = [](const QString &file, const QString &auction) {
        ImportAuctionGroups(file, auction);
    };
    // The menu's values update: the job finds the delivered table, the
    // sorting characteristics take its values of "INF" and "P03".
    MainJobHooks().importSortValuesFromDirectory = [](const QString &file) { ImportSortValuesFromDirectory(file); };
    InstallTakeOverRuns();
    // The order conversions of the data update; the light of today's
    // delivery notes reads the orders.
    InstallOrderServices();
    // The offer tables completed by the data update.
    InstallOfferServices();
    // Last of its version, after the order conversions, as it always ran.
    RegisterLinnaeusUpdateConversion(VersionConversions());
    // The overview selections' crop counts emptied by the data update.
    revenue_overview::RegisterRevenueOverviewConversions(VersionConversions());
    // The dictionary's prompts of the product merge put the right way round.
    RegisterQuestionConversions(VersionConversions());
    // The day-statement tables' update steps and the sales check's observers.
    InstallDayStatementServices();
    // The check of the day statements against the orders, after a pass that
    // read them and behind "&Controle".
    InstallDayStatementCheck();
    // A saved order with a transport-order number joins that transport order.
    InstallTransportOrderServices();
    // A merged supplier carries the purchase orders' company-and-supplier key along.
    InstallPurchaseOrderServices();
    SetOrderStatusLightSource(OrderStatusLightSource());
    // The order's pick list and stickers behind the order lines window's
    // "Raaplijst" and sticker actions;
    // the delivery-note print job behind its print, preview and queue
    // actions and the order routines' delete messages (installed after it,
    // it hands the pick list on).
    InstallOrderPickListJob();
    InstallOrderStickerJob();
    InstallDeliveryNoteJobWindows();
    // The EKT message behind the order window's "EKT" and the delivery-note
    // sends.
    InstallClockMessageHooks();
    // With package option 62 each pass hands the received orders on as files.
    InstallFeOrderFileExport();
    printing::RegisterPrintingConversions();
    printing::InstallPrinterDeviceFactory();
    // The automatic day-statement print of the day-statement timer.
    InstallDayStatementReports();
    // The packaging and employee lists of "Lijsten uit stambestanden".
    InstallMasterListReports();
    // The day-statement grid behind the delivery-note registration and the
    // question window's day-statement functions.
    InstallDayStatementWindows();
    // The question window behind every print and job of the menus and the
    // company choice at start-up. Its own starts come last: where it keeps
    // a window of a function itself (48), its start replaces the plain one.
    InstallQuestionWindow();
}

void InstallMainWindowServices(TfrmMainPlonixKweker &window)
{
    CreateStandardDialogs(&window);
    BindCodeTableClasses();
    InstallStartUpCompanyServices(window.State().company);
}

namespace {

// The heap the start grows into, mapped in one call. Each page of memory a
// process touches for the first time costs a page fault, and the start grows
// the heap by some two megabytes in small steps, page by page. Taken from the
// heap at once (blocks below the size malloc gives its own mapping) and freed
// again behind a small block that stays, the memory stays in the heap as one
// free chunk the next allocations are cut from; the kernel maps its pages in
// one call (MADV_POPULATE_WRITE, which leaves their contents alone, so the
// window thread may already use them). A kernel without it maps them at
// their first use, as before.
class TStartHeap {
public:
    TStartHeap()
    {
        constexpr std::size_t kBlock = 120 * 1024;
        constexpr int kBlocks = 17;
        std::array<void *, kBlocks> blocks{};
        for (void *&block : blocks) {
            block = std::malloc(kBlock);
        }
        // Keeps the freed blocks from joining the heap's top, which malloc
        // would hand back to the system at once.
        static void *fence = nullptr;
        if (fence == nullptr) {
            fence = std::malloc(1);
        }
        for (void *block : blocks) {
            if (block != nullptr) {
                m_ranges.push_back({static_cast<char *>(block), kBlock});
            }
            std::free(block);
        }
    }

    void MapPages() const
    {
        const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
        for (const TRange &range : m_ranges) {
            const std::uintptr_t begin = (std::uintptr_t(range.begin) + page - 1) & ~(page - 1);
            const std::uintptr_t end = (std::uintptr_t(range.begin) + range.size) & ~(page - 1);
            if (end > begin) {
                madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
            }
        }
    }

private:
    struct TRange {
        char *begin;
        std::size_t size;
    };
    std::vector<TRange> m_ranges;
};

// The heap of the calling thread's own malloc arena, grown at once. The
// first allocation of a thread gives it an arena of its own, which grows by
// what each allocation that does not fit lacks, one mprotect call at a time
// (more than a hundred while the start thread reads the font configuration
// and draws its pictures; the program's first heap grows in steps of 128 KB).
// Blocks below the size malloc maps apart, taken and freed again behind a
// small block that stays, leave the arena grown by them in a few calls, as
// one free chunk the thread's later allocations are cut from.
void ReserveThreadArena()
{
    constexpr std::size_t kBlock = 120 * 1024;
    constexpr int kBlocks = 16;
    std::array<void *, kBlocks> blocks{};
    for (void *&block : blocks) {
        block = std::malloc(kBlock);
    }
    // Keeps the freed blocks from joining the arena's top, which malloc
    // would give back to the system.
    static thread_local void *fence = nullptr;
    if (fence == nullptr) {
        fence = std::malloc(1);
    }
    for (void *block : blocks) {
        std::free(block);
    }
}

// The processors a helper thread of the start may run on: those the process
// may use but the one the window thread runs on now. A helper that the window
// thread wakes is otherwise often put on the window thread's own processor
// (where the kernel sees no idle processor that shares its cache, as on
// virtual machines) and run there at once, while the window thread waits
// beside idle processors. None when the process may use only the one.
std::optional<cpu_set_t> HelperProcessors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int current = sched_getcpu();
    if (current < 0 || current >= CPU_SETSIZE || sched_getaffinity(0, sizeof allowed, &allowed) != 0 ||
        !CPU_ISSET(current, &allowed) || CPU_COUNT(&allowed) < 2) {
        return std::nullopt;
    }
    CPU_CLR(current, &allowed);
    return allowed;
}

// Called first on a helper thread. The helpers end with the start, and make
// no threads of their own that would keep the limit.
void KeepOffWindowProcessor(const std::optional<cpu_set_t> &processors)
{
    if (processors) {
        pthread_setaffinity_np(pthread_self(), sizeof *processors, &*processors);
    }
}

// What the first window's drawing waits for, read on a thread of its own
// while the window thread makes the application object and the splash:
// fontconfig's configuration and font caches (read once per process, when
// the first text is measured), Qt's list of the fonts, the splash's picture
// with the program's name (core/ui/about_window.h; the only text in that
// bold size, whose font the window thread then never loads) and the pages of
// the heap the start grows into (TStartHeap) and of this library's code. The
// image-format plug-ins, which the menu bar's style loads for its first icon
// soon after the application object is made, are loaded from then on by a
// second helper thread. The start thread grows its own heap at once before
// it reads anything (ReserveThreadArena). The window thread waits for the
// font configuration and the font list before it makes its first text
// (WaitForFontList), so fontconfig never reads the configuration twice;
// Qt's font list and plug-in
// loader are guarded by their own locks, so whichever thread comes first
// fills them and the other finds them filled. The helpers run on the
// processors the window thread does not run on (HelperProcessors).
//
// Then the thread draws the key pictures of the shared dialogs' form
// (core/ui/standard_dialogs.h) with the bold face it loaded for the splash's
// picture, opens the Windows-1252 converter (the start's engine check asks
// for it; ICU keeps what it loaded for every later converter) and, once the
// splash is up (SplashShown), draws the speed bar's pictures
// (speed_bar_pictures.h): the form and the speed bar take them when they are
// made, waiting for them if need be (KeyPictures, SpeedBarPictures). The
// window thread draws each of these pictures itself when it comes to need it
// before the thread has begun it (TMadeByFirst, made_by_first.h). Without
// an application object the thread draws none (the speed bar and the form
// then draw their own). The threads end before the application object goes.
class TStartUpWarmUp {
public:
    TStartUpWarmUp()
        : m_thread([this, processors = HelperProcessors()] {
              KeepOffWindowProcessor(processors);
              ReserveThreadArena();
              FcInit();
              m_fontConfiguration.count_down();
              m_application.wait();
              if (m_withApplication) {
                  QFontDatabase::families();
              }
              m_fontList.count_down();
              m_splashPicture.MakeUnlessBegun(
                  [this] { return m_withApplication ? DrawSplashPicture(m_pixmapFormat) : QImage(); });
              m_keyPictures.MakeUnlessBegun(
                  [this] { return m_withApplication ? DrawAllKeyPictures() : std::vector<QImage>(); });
              m_heap.MapPages();
              MapProgramCode();
              if (m_withApplication) {
                  OpenTableCodePageConverter();
              }
              DrawSpeedBarPicturesAfterSplash();
          })
    {
    }
    ~TStartUpWarmUp() { Finish(); }
    TStartUpWarmUp(const TStartUpWarmUp &) = delete;
    TStartUpWarmUp &operator=(const TStartUpWarmUp &) = delete;

    void WaitForFontConfiguration() { m_fontConfiguration.wait(); }
    // Qt's list of the fonts is filled (the window thread's texts need not
    // wait for the thread's filling under the font database's lock).
    void WaitForFontList() { m_fontList.wait(); }
    // The application object exists (and stays until Finish has returned).
    void ApplicationMade()
    {
        if (!m_released) {
            m_withApplication = true;
            // The format of the window system's pixmaps, which the splash's
            // picture is drawn on.
            m_pixmapFormat = QPixmap(1, 1).toImage().format();
            m_plugins = std::thread([processors = HelperProcessors()] {
                KeepOffWindowProcessor(processors);
                LoadImageFormatPlugins();
            });
            Release();
        }
    }
    // The splash has been drawn, or is not shown.
    void SplashShown() { ReleaseSplash(); }
    // The splash's picture with the program's name (SplashPictureImage), or
    // a null image when the thread had no application object to draw it with
    // or the drawing failed.
    std::shared_future<QImage> SplashPicture() const { return m_splashPicture.Result(); }
    // The speed bar's pictures, one per button, and the 16 pictures of the
    // shared dialogs' form (standard_dialogs.h); none when the thread had no
    // application object to draw them with.
    std::shared_future<std::vector<QImage>> SpeedBarPictures() const { return m_speedBarPictures.Result(); }
    std::shared_future<std::vector<QImage>> KeyPictures() const { return m_keyPictures.Result(); }
    // The window thread is about to take the picture (or pictures): it
    // draws them here unless the start thread has begun them. Once the
    // application object exists; the splash's picture once the font list is
    // there (WaitForFontList), the others once the splash has been shown.
    void DrawSplashPictureUnlessBegun()
    {
        m_splashPicture.MakeUnlessBegun([this] { return DrawSplashPicture(m_pixmapFormat); });
    }
    void DrawKeyPicturesUnlessBegun() { m_keyPictures.MakeUnlessBegun([] { return DrawAllKeyPictures(); }); }
    void DrawSpeedBarPicturesUnlessBegun()
    {
        m_speedBarPictures.MakeUnlessBegun([] {
            try {
                return DrawSpeedBarPictures(SpeedBarLooks());
            } catch (const std::exception &) {
                // The speed bar draws its own.
                return std::vector<QImage>();
            }
        });
    }
    void Finish()
    {
        Release();
        ReleaseSplash();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_plugins.joinable()) {
            m_plugins.join();
        }
    }

private:
    void Release()
    {
        if (!m_released) {
            m_released = true;
            m_application.count_down();
        }
    }
    void ReleaseSplash()
    {
        if (!m_splashReleased) {
            m_splashReleased = true;
            m_splash.count_down();
        }
    }
    static QImage DrawSplashPicture(QImage::Format format)
    {
        try {
            return SplashPictureImage(format);
        } catch (const std::exception &) {
            // The splash draws its own.
            return QImage();
        }
    }
    // A converter made and dropped: ICU keeps the converter's tables, loaded
    // from its data, for the next one.
    static void OpenTableCodePageConverter() { QStringDecoder decoder("windows-1252"); }
    static std::vector<QImage> DrawAllKeyPictures()
    {
        try {
            return DrawKeyPictures();
        } catch (const std::exception &) {
            // The form draws its own.
            return {};
        }
    }
    // The shared dialogs' form is made right after the splash, the speed bar
    // only after the start-up's steps: the key pictures are drawn first (with
    // the splash's picture), the speed bar's once the splash is up, so that
    // they do not hold the font database while the splash's window takes its
    // texts. What they show is fixed data, taken before the wait.
    void DrawSpeedBarPicturesAfterSplash()
    {
        if (!m_withApplication) {
            m_speedBarPictures.MakeUnlessBegun([] { return std::vector<QImage>(); });
            return;
        }
        std::optional<std::vector<TSpeedButtonLook>> looks;
        try {
            looks = SpeedBarLooks();
        } catch (const std::exception &) {
            // The speed bar draws its own.
        }
        m_splash.wait();
        m_speedBarPictures.MakeUnlessBegun([&looks] {
            std::vector<QImage> pictures;
            if (looks) {
                try {
                    pictures = DrawSpeedBarPictures(*looks);
                } catch (const std::exception &) {
                    // The speed bar draws its own.
                    pictures.clear();
                }
            }
            return pictures;
        });
    }
    // The code of this library, mapped in one call (MADV_POPULATE_READ): the
    // window thread runs parts of it all over, and each part it enters for
    // the first time costs it a page fault otherwise.
    static void MapProgramCode()
    {
        dl_iterate_phdr(
            [](dl_phdr_info *info, std::size_t, void *) {
                const auto self = reinterpret_cast<std::uintptr_t>(&InstallProgramServices);
                const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
                for (int i = 0; i < info->dlpi_phnum; ++i) {
                    const ElfW(Phdr) &header = info->dlpi_phdr[i];
                    if (header.p_type != PT_LOAD || (header.p_flags & PF_X) == 0) {
                        continue;
                    }
                    const std::uintptr_t begin = (info->dlpi_addr + header.p_vaddr) & ~(page - 1);
                    const std::uintptr_t end = info->dlpi_addr + header.p_vaddr + header.p_memsz;
                    if (self >= begin && self < end) {
                        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_READ);
                        return 1;
                    }
                }
                return 0;
            },
            nullptr);
    }
    // Asking which format a few bytes of no known format are has every
    // plug-in look at them: each is loaded, and stays loaded.
    static void LoadImageFormatPlugins()
    {
        QByteArray bytes(16, '\0');
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader::imageFormat(&buffer);
    }

    TStartHeap m_heap;
    std::latch m_fontConfiguration{1};
    std::latch m_fontList{1};
    std::latch m_application{1};
    std::latch m_splash{1};
    bool m_withApplication = false;  // written before the release, read after it
    QImage::Format m_pixmapFormat = QImage::Format_RGB32;  // likewise
    TMadeByFirst<QImage> m_splashPicture;
    bool m_released = false;         // the window thread's own
    bool m_splashReleased = false;   // the window thread's own
    TMadeByFirst<std::vector<QImage>> m_speedBarPictures;
    TMadeByFirst<std::vector<QImage>> m_keyPictures;
    std::thread m_thread;
    std::thread m_plugins;  // from ApplicationMade until Finish
};

// The helpers started by BeginStartUpWarmUp, until RunMainBlock takes them
// (or, when it does not, until the program ends).
std::unique_ptr<TStartUpWarmUp> &EarlyStartUpWarmUp()
{
    static std::unique_ptr<TStartUpWarmUp> warmUp;
    return warmUp;
}

bool ArgumentsAskForNoWindow(int argc, char **argv)
{
    for (int i = 1; i < argc && argv != nullptr && argv[i] != nullptr; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--help" || argument == "-h") {
            return true;
        }
        std::string lower(argument);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (lower.find("background") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The choice of the data directory when the settings list more than one:
// "Selecteer een database".
void InstallDataDirectoryDialog()
{
    InstallProgramServices();
    SetDatabaseChooser([](TdlgSelectDatabase &state) {
        QDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Selecteer een database"));
        auto *layout = new QVBoxLayout(&dialog);
        auto *list = new QListWidget(&dialog);
        list->addItems(state.Items());
        list->setCurrentRow(state.ItemIndex());
        layout->addWidget(list);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Annuleren"));
        layout->addWidget(buttons);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        TdlgSelectDatabase::TModalResult result = TdlgSelectDatabase::TModalResult::Cancel;
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, [&](QListWidgetItem *item) {
            result = state.lbDatabasesDblClick(list->row(item));
            dialog.accept();
        });
        if (dialog.exec() == QDialog::Accepted && result != TdlgSelectDatabase::TModalResult::Ok) {
            state.SetItemIndex(list->currentRow());
            result = TdlgSelectDatabase::TModalResult::Ok;
        }
        return result;
    });
}

// Every date the program writes with the short format (the program log, the
// processing log, the busy logs) carries four year digits; stored date texts
// keep the forms their own routines give them.
void SetProgramShortDateFormat() { DateSettings.shortDateFormat = QStringLiteral("dd-MM-yyyy"); }

// The main data module for the length of a run, reachable as
// dmPlonixKweker() meanwhile.
class TMainDataModuleScope {
public:
    TMainDataModuleScope() : m_module(std::make_unique<TdmPlonixKweker>())
    {
        m_module->DataModuleCreate();
        SetMainDataModule(m_module.get());
    }
    ~TMainDataModuleScope() { SetMainDataModule(nullptr); }
    TMainDataModuleScope(const TMainDataModuleScope &) = delete;
    TMainDataModuleScope &operator=(const TMainDataModuleScope &) = delete;

private:
    std::unique_ptr<TdmPlonixKweker> m_module;
};

void WriteBatchLine(const QString &text)
{
    try {
        WriteLogLine(text);
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QString::fromUtf8(error.what()));
    }
}

void ApplyHostOwner(QWidget &window)
{
    if (g_hostWindow == 0) {
        return;
    }
    window.winId();
    if (QWindow *handle = window.windowHandle()) {
        if (QWindow *host = QWindow::fromWinId(WId(g_hostWindow))) {
            handle->setTransientParent(host);
        }
    }
}

// The application object of a batch run. What the pass prints, measures or
// writes as PDF (the delivery notes of imported orders with their QR codes,
// the mailed documents) is drawn with the fonts and painters of a GUI
// application, and a process that touches them without one is ended by Qt.
// The pass never shows a window, so it runs on the offscreen platform
// whatever display the environment names: no display is needed, none is
// touched, and the programs the pass starts keep the environment as it was.
// The object gets an argument list of its own (the strings of argv, which
// must outlive it), so the caller's argc and argv stay as they were.
std::unique_ptr<QCoreApplication> MakeBatchApplication(int argc, char **argv)
{
    static char platformOption[] = "-platform";
    static char platformName[] = "offscreen";
    static std::vector<char *> arguments;
    static int count = 0;
    arguments.assign(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), {platformOption, platformName});
    count = int(arguments.size());
    arguments.push_back(nullptr);
    return std::make_unique<QApplication>(count, arguments.data());
}

// A batch run: no display at all, the messages go to the log file.
int RunBackground(bool handHeld, const QString &orderText, bool hosted)
{
    SetInteraction(std::make_unique<TBackgroundInteraction>());
    InstallMessageRouting();
    InstallProgramServices();
    TMainStartUp state;
    InstallStartUpCompanyServices(state.company);
    state.HostedRun = hosted;
    int exitCode = 1;
    // A host gets the data module before the start-up, the program's own
    // main block only after a successful one.
    std::optional<TMainDataModuleScope> dataModule;
    if (hosted) {
        dataModule.emplace();
    }
    if (state.StartUp(true, handHeld, orderText)) {
        if (!dataModule) {
            dataModule.emplace();
        }
        if (!hosted) {
            WriteBatchLine(QStringLiteral("Start batchverwerking"));
        }
        state.RunBatchPass();
        if (!hosted) {
            WriteBatchLine(QStringLiteral("Einde batchverwerking"));
        }
        exitCode = 0;
    }
    state.FormDestroy();
    return exitCode;
}

// The host process's own arguments: the switches of a hosted run are those
// the host was started with, as the program's would be.
QStringList HostArguments()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    QStringList arguments;
    if (file.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> parts = file.readAll().split('\0');
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (!parts[i].isEmpty()) {
                arguments.append(QString::fromLocal8Bit(parts[i]));
            }
        }
    }
    return arguments;
}

}  // namespace

void BeginStartUpWarmUp(int argc, char **argv)
{
    if (!EarlyStartUpWarmUp() && !ArgumentsAskForNoWindow(argc, argv)) {
        EarlyStartUpWarmUp() = std::make_unique<TStartUpWarmUp>();
    }
}

int RunMainBlock(int argc, char **argv)
{
    SetProgramShortDateFormat();
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    SetProgramBaseName(QStringLiteral("PlonixKweker"));
    // The switches are read from the arguments before any application object
    // exists: a batch run never touches a display.
    SetProgramArguments(ArgumentList(argc, argv));
    QString ignored;
    const bool background = ReadCommandLineSwitch(QStringLiteral("/BACKGROUND"), ignored);
    const bool handHeld = ReadCommandLineSwitch(QStringLiteral("PDA"), ignored);
    QString orderText;
    const bool order = ReadCommandLineSwitch(QStringLiteral("ORDER"), orderText);
    ApplicationTitle = QString::fromUtf8(kProgramTitle);

    if (background) {
        const std::unique_ptr<QCoreApplication> app = MakeBatchApplication(argc, argv);
        QCoreApplication::setApplicationName(ApplicationTitle);
        return RunBackground(handHeld, orderText, false);
    }

    std::unique_ptr<TStartUpWarmUp> warmUp = std::move(EarlyStartUpWarmUp());
    if (!warmUp) {
        warmUp = std::make_unique<TStartUpWarmUp>();
    }
    PrepareWebPageWindowBeforeApplication();
    QApplication app(argc, argv);
    warmUp->ApplicationMade();
    const auto finishWarmUp = qScopeGuard([&warmUp] { warmUp->Finish(); });
    QApplication::setApplicationName(ApplicationTitle);
    plonix::apps::SetProgramIcon();
    plonix::apps::InstallQtDutchTexts();
    SetProgramArguments(ArgumentList(argc, argv));
    // The services draw nothing: installed while the font configuration is
    // still being read, before the splash's text needs it.
    SetInteraction(std::make_unique<TQtInteraction>());
    InstallMessageRouting();
    InstallDataDirectoryDialog();
    std::unique_ptr<TSplashForm> splash;
    std::unique_ptr<TfrmMainPlonixKweker> madeBeside;
    if (!order) {
        // Its parts that need no font are made while the font configuration
        // is still being read, and its picture is drawn on the start thread;
        // its first text waits for both. Meanwhile the main window is made
        // as far as it reads no font either (its actions, menus, work area
        // and the speed bar's buttons, whose pictures it gets after the
        // start-up), and once the font list is there, while the picture is
        // still being drawn, its status bar and message pane (CompleteWindow;
        // the window is not shown before the start-up has run).
        splash = std::make_unique<TSplashForm>(nullptr, [&warmUp, &madeBeside] {
            madeBeside = std::make_unique<TfrmMainPlonixKweker>(TfrmMainPlonixKweker::TTextLater{});
            madeBeside->MakeSpeedBar();
            warmUp->WaitForFontConfiguration();
            warmUp->WaitForFontList();
            madeBeside->CompleteWindow();
            warmUp->DrawSplashPictureUnlessBegun();
            return warmUp->SplashPicture().get();
        });
        splash->show();
        QCoreApplication::processEvents();
    }
    warmUp->WaitForFontConfiguration();
    // The start thread draws the speed bar's pictures and the key pictures
    // from here on; the main window's speed bar and its shared dialogs' form
    // take them.
    warmUp->SplashShown();
    HandOverSpeedBarPictures(warmUp->SpeedBarPictures());
    HandOverKeyPictures(warmUp->KeyPictures());

    // The system database, when this installation has one. The newer
    // windows keep their settings in it through the setter, which outlives
    // the data module so that it hears of the connection going.
    TWqkSystemDBSetter windowSettings;
    // Saving window settings for another user or as the default is the
    // rights administrator's.
    Globals().MayAdministerWindowSettings = [] {
        return UserRightsList && MayChange(*UserRightsList, QStringLiteral("GebruikersrechtenInvoerenWijzigen1"));
    };
    std::unique_ptr<TdmSysteem> systemDatabase;
    if (QFileInfo::exists(SystemDatabaseIniPath())) {
        Globals().UserName = QStringLiteral("PLONIX");
        systemDatabase = std::make_unique<TdmSysteem>();
        systemDatabase->SetConnectionListener(
            [&windowSettings, dm = systemDatabase.get()](plonix::firebird::Database *database,
                                                         plonix::firebird::Transaction *transaction) {
                try {
                    windowSettings.SetSystemDatabase(database, transaction, database && dm->DatabaseCreated());
                } catch (const plonix::firebird::FirebirdError &error) {
                    Interaction().ShowOkBox(
                        TOkBoxKind::Error,
                        QStringLiteral("De tabellen voor de scherminstellingen kunnen niet aangemaakt worden: ") +
                            error.Text());
                    windowSettings.SetSystemDatabase(database, transaction, false);
                }
            });
        bool terminate = false;
        systemDatabase->SetTerminateHook([&terminate] { terminate = true; });
        systemDatabase->ConnectFromIni(SystemDatabaseIniPath());
        if (terminate) {
            return 1;
        }
    }

    // Held from here, so that it goes before the system database and the
    // window settings, which its work windows still use when they close.
    std::unique_ptr<TfrmMainPlonixKweker> window = std::move(madeBeside);
    if (window) {
        window->CompleteWindow();
    } else {
        warmUp->DrawSpeedBarPicturesUnlessBegun();
        window = std::make_unique<TfrmMainPlonixKweker>();
    }
    // The shared dialogs' form takes the key pictures.
    warmUp->DrawKeyPicturesUnlessBegun();
    InstallMainWindowServices(*window);
    // The about window ("Info") is made when it is first asked for (aInfo):
    // nobody sees it before, and most starts never show it.
    window->State().window.systemDatabaseConnected = [&systemDatabase] {
        return systemDatabase && systemDatabase->Connected();
    };
    SetInteraction(std::make_unique<TQtInteraction>(window.get()));
    if (!window->StartUp(false, handHeld, orderText)) {
        return 1;
    }
    TMainDataModuleScope dataModule;
    // Its pictures are drawn on the start thread beside the start-up.
    warmUp->DrawSpeedBarPicturesUnlessBegun();
    window->CompleteSpeedBar();
    splash.reset();
    window->showMaximized();
    return app.exec();
}

void InitDll(quintptr hostWindow, const char *hostIcon)
{
    g_hostWindow = hostWindow;
    if (hostIcon != nullptr && *hostIcon != '\0' && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QApplication::setWindowIcon(QIcon(QString::fromUtf8(hostIcon)));
    }
}

int Execute(bool background, bool handHeld, bool order, const char *orderText)
{
    SetProgramShortDateFormat();
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    const QString text = order && orderText != nullptr ? QString::fromUtf8(orderText) : QString();
    SetProgramBaseName(QStringLiteral("PlonixKweker"));
    SetProgramArguments(HostArguments());
    // A host without an application object of its own gets one for the run.
    std::unique_ptr<QCoreApplication> ownApplication;
    static int argc = 1;
    static char name[] = "PlonixKweker";
    static char *argv[] = {name, nullptr};
    if (QCoreApplication::instance() == nullptr) {
        if (background) {
            ownApplication = MakeBatchApplication(argc, argv);
        } else {
            PrepareWebPageWindowBeforeApplication();
            ownApplication = std::make_unique<QApplication>(argc, argv);
        }
    }
    if (background) {
        return RunBackground(handHeld, text, true);
    }
    if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr) {
        WriteMessageToLogFile(QStringLiteral("Het hoofdvenster kan zonder beeldscherm niet getoond worden."));
        return 1;
    }
    // A host that hands no icon of its own gets ours.
    if (QApplication::windowIcon().isNull()) {
        plonix::apps::SetProgramIcon();
    }
    plonix::apps::InstallQtDutchTexts();
    int exitCode = 1;
    try {
        SetInteraction(std::make_unique<TQtInteraction>());
        InstallMessageRouting();
        InstallDataDirectoryDialog();
        auto window = std::make_unique<TfrmMainPlonixKweker>();
        InstallMainWindowServices(*window);
        // The about window comes with its first showing (aInfo).
        TMainDataModuleScope dataModule;
        window->State().HostedRun = true;
        ApplyHostOwner(*window);
        if (window->StartUp(false, handHeld, text)) {
            window->setWindowModality(Qt::ApplicationModal);
            window->show();
            QEventLoop loop;
            QObject::connect(window.get(), &QObject::destroyed, &loop, &QEventLoop::quit);
            window->setAttribute(Qt::WA_DeleteOnClose, false);
            QObject::connect(qApp, &QApplication::lastWindowClosed, &loop, &QEventLoop::quit);
            loop.exec();
            exitCode = 0;
        }
    } catch (const std::exception &error) {
        WriteMessageToLogFile(QStringLiteral("Fout opgetreden: ") + QString::fromUtf8(error.what()));
    }
    SetInteraction(nullptr);
    return exitCode;
}

void ShutDown() { FreeGlobalLists(); }
