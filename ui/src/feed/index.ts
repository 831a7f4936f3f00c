export { FeedScreen } from './FeedScreen';
export { FeedFilters, type FeedFiltersProps } from './FeedFilters';
export { CategoryFilter, type CategoryFilterProps } from './CategoryFilter';
export { useFeedQuery, SEARCH_SETTLE_MS, type FeedQuery } from './useFeedQuery';
export * from './filter';
