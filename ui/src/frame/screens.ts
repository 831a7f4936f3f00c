// The screen of each page. A page without a row shows its title over an empty page until
// its screen is built.
import type { ComponentType } from 'preact';
import { OverviewScreen } from '../overview/OverviewScreen';
import { AnalyticsScreen } from '../analytics/AnalyticsScreen';
import { StatementsScreen } from '../statements/StatementsScreen';
import { FeedScreen } from '../feed/FeedScreen';
import { TaxScreen } from '../tax/TaxScreen';
import { AccountScreen } from '../account/AccountScreen';
import { DistributionScreen } from '../distribution/DistributionScreen';
import { DirectoryScreen } from '../directory/DirectoryScreen';
import { CompletenessScreen } from '../completeness/CompletenessScreen';
import { InvestScreen } from '../invest/InvestScreen';
import type { PageName, Route } from './navigation';

// A screen takes its route's parameters as props.
export type ScreenProps<P extends PageName> = Omit<Extract<Route, { page: P }>, 'page'>;

export type ScreenTable = { readonly [P in PageName]?: ComponentType<ScreenProps<P>> };

export const screens: ScreenTable = {
  overview: OverviewScreen,
  analytics: AnalyticsScreen,
  statements: StatementsScreen,
  feed: FeedScreen,
  tax: TaxScreen,
  account: AccountScreen,
  distribution: DistributionScreen,
  directory: DirectoryScreen,
  completeness: CompletenessScreen,
  invest: InvestScreen,
};
