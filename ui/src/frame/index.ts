export { NavigationProvider, useNavigation, type Navigation, type Route, type PageName, type ScreenProps } from '../navigation/navigation';
export { accountStatus, archiveRefusal, type AccountStatus } from '../account/accountStatus';
export { Sidebar, FoldButton, useSidebarFold, sidebarBounds } from './Sidebar';
export { SidebarItem, SidebarHeading } from './SidebarItem';
export { AccountList, AccountDot, DotLegend } from './AccountList';
export { PrivacyToggle } from './PrivacyToggle';
export { MainArea, PageView, StartupBanner } from './MainArea';
export { pages, sidebarPages, type PageTable, type PageRow, type Section } from './pages';
