// One page of the feed for the filter: the search settles first, and the page grows by
// FEED_PAGE on request until any part of the question changes.
import { useState } from 'preact/hooks';
import { api, type Load } from '../client';
import type { OpsPage } from '../client/records';
import { useLoad } from '../client/useLoad';
import { useDebounced } from '../components/hooks';
import type { Period } from '../format/days';
import { FEED_PAGE, feedQuery, type Filter } from './filter';

export const SEARCH_SETTLE_MS = 250;

export interface FeedQuery {
  load: Load<OpsPage>;
  limit: number;
  more: () => void;
  // The settled search text the page was asked with.
  text: string;
}

export function useFeedQuery(filter: Filter, period: Period, version: number): FeedQuery {
  const text = useDebounced(filter.text.trim(), SEARCH_SETTLE_MS);
  const question = [period.start, period.end, text, filter.account, filter.group, filter.category, filter.code, filter.notCode];
  const key = JSON.stringify(question);
  // The grown limit belongs to the question it was grown for; a new question starts over.
  const [grown, setGrown] = useState({ key, limit: FEED_PAGE });
  const limit = grown.key === key ? grown.limit : FEED_PAGE;
  const load = useLoad(() => api.operations(feedQuery(filter, text, period, limit)), [...question, limit, version]);
  return { load, limit, more: () => setGrown({ key, limit: limit + FEED_PAGE }), text };
}
