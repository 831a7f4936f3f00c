// Every page of the program, one row each: its sidebar entry, its screen, how it is kept
// between visits, and beside the screen's import its style sheets. The sheets load in the
// order they are imported here, which is the cascade's: a later sheet wins a tie.
import type { ComponentType } from 'preact';
import type { IconName } from '../components/icons';
import { OverviewScreen } from '../overview/OverviewScreen';
import '../overview/overview.css';
import { AnalyticsScreen } from '../analytics/AnalyticsScreen';
import '../analytics/analytics.css';
import { StatementsScreen } from '../statements/StatementsScreen';
import '../statements/statements.css';
import '../statements/pdfMapping.css';
// The operation card and the naming dialog open on several pages, whose own sheets below
// may restyle them.
import '../card/card.css';
import '../naming/naming.css';
import { FeedScreen } from '../feed/FeedScreen';
import '../feed/feed.css';
import { TaxScreen } from '../tax/TaxScreen';
import '../tax/tax.css';
import { AccountScreen } from '../account/AccountScreen';
import '../account/account.css';
import { DistributionScreen } from '../distribution/DistributionScreen';
import '../distribution/distribution.css';
import { DirectoryScreen } from '../directory/DirectoryScreen';
import '../directory/directory.css';
import { CompletenessScreen } from '../completeness/CompletenessScreen';
import '../completeness/completeness.css';
import { InvestScreen } from '../invest/InvestScreen';
import '../invest/invest.css';
import '../invest/bondPanel.css';
// The first start shows inside the overview, over every page's sheet.
import '../firststart/firststart.css';
import type { PageName, ScreenProps } from '../navigation/navigation';

// A page's entry in the sidebar.
export interface Section {
  label: string;
  icon: IconName;
  hint: string;
}

export interface PageRow<P extends PageName> {
  // Null for a page reached from elsewhere (an account, from the account list).
  section: Section | null;
  // A screen takes its route's parameters as props.
  screen: ComponentType<ScreenProps<P>>;
  // Rebuilt from scratch on every visit, taking its parameters afresh; otherwise kept while
  // its route stays the same.
  perVisit: boolean;
}

export type PageTable = { readonly [P in PageName]: PageRow<P> };

// In the sidebar's order.
export const pages: PageTable = {
  overview: {
    section: {
      label: 'Обзор', icon: 'dashboard',
      hint: 'Главное за период: капитал, поступления и траты, крупные категории и что требует внимания.',
    },
    screen: OverviewScreen,
    perVisit: false,
  },
  feed: {
    section: {
      label: 'Лента', icon: 'list-numbered',
      hint: 'Все операции всех счетов по дням. Нажмите на операцию — подробности и категория.',
    },
    screen: FeedScreen,
    perVisit: true,
  },
  analytics: {
    section: {
      label: 'Аналитика', icon: 'chart-columns',
      hint: 'Куда уходят деньги: траты и поступления по месяцам и категориям, капитал во времени.',
    },
    screen: AnalyticsScreen,
    perVisit: false,
  },
  distribution: {
    section: {
      label: 'Распределение', icon: 'chart-pie',
      hint: 'План для зарплаты: сколько отложить на обязательное, в конверты и в накопления.',
    },
    screen: DistributionScreen,
    perVisit: false,
  },
  invest: {
    section: {
      label: 'Инвестиции', icon: 'trend-up',
      hint: 'Портфель Т-Инвестиций: доходность против инфляции, купоны, ИИС.',
    },
    screen: InvestScreen,
    perVisit: false,
  },
  tax: {
    section: {
      label: 'Налоги', icon: 'bank',
      hint: 'НДФЛ за год по факту: с зарплаты, процентов по вкладам и инвестиций.',
    },
    screen: TaxScreen,
    perVisit: false,
  },
  statements: {
    section: {
      label: 'Выписки', icon: 'document',
      hint: 'Загрузить выписки (PDF девяти банков; CSV, XLSX, OFX и 1С любого банка) или получить их из веб-версии Т-Банка; какие месяцы уже есть.',
    },
    screen: StatementsScreen,
    perVisit: false,
  },
  completeness: {
    section: {
      label: 'Полнота данных', icon: 'list-checks',
      hint: 'Каких выписок не хватает: пропуски между выписками и переводы без второй стороны.',
    },
    screen: CompletenessScreen,
    perVisit: true,
  },
  directory: {
    section: {
      label: 'Справочник', icon: 'book-person',
      hint: 'Кто есть кто в выписках: счета, люди и организации, категории и их правила.',
    },
    screen: DirectoryScreen,
    perVisit: true,
  },
  account: {
    section: null,
    screen: AccountScreen,
    perVisit: false,
  },
};

// The pages of the sidebar, in its order. Only the account page has no section, so each
// of these opens without parameters.
export const sidebarPages = (Object.keys(pages) as PageName[])
  .flatMap((page) => {
    const section = pages[page].section;
    return section ? [{ page, ...section }] : [];
  }) as ReadonlyArray<Section & { page: Exclude<PageName, 'account'> }>;
