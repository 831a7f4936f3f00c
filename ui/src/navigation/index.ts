export {
  NavigationProvider, useNavigation, type Navigation, type Route, type PageName, type ScreenProps, type FeedFilter, type GapChoice,
} from './navigation';
