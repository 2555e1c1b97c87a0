"""Shared fixtures of the front-end tests."""
